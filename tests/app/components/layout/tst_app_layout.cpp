// The main layout against the real server: menus per role, width classes,
// the header's parts, the sidebar switch and the page changes.
#include "await.h"
#include "components/layout/app_layout_controller.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "router/app_router.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
#include "services/unified_notification_service.h"
#include "test_main.h"
#include "test_root.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

using Account = test::DemoAccount;

using test::findItem;

// A whole routed client (root page stack, layout, pages) on its own preferences.
struct LayoutClient {
    // Declared before the view because members are destroyed in reverse order: the view, with the
    // pages loaded through this root, goes first.
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
    test::PageDriver pages {&view};

    // The options are complete before the TestRoot is made from them. A failed load ends in
    // qFatal, since a QVERIFY here would only return from the constructor and the test would go on
    // with an empty view.
    LayoutClient(const QUrl& server, bool dark, int width)
    {
        test::TestRoot::Options options;
        options.storedDarkTheme = dark;
        options.arguments = {QStringLiteral("--server-url"), server.toString()};
        root = std::make_unique<test::TestRoot>(options);
        // Sized before loading, so the first layout already falls in the width class under test.
        view.resize(width, 720);
        if (!root->load(view, QStringLiteral("RoutedApp.qml")))
            qFatal("RoutedApp.qml did not load");
        view.show();
    }

    MyApp* app() const { return root->root(); }
    AppRouter* router() const { return app()->router(); }
    AuthProvider* auth() const { return app()->authProvider(); }

    // Looks once and does not wait; null when no such item exists at the moment. Tests also use
    // that null to see that a page is gone.
    QQuickItem* item(const QString& name) const { return pages.item(name); }
    // An item that may still be on its way (menu items are made when their list is laid out).
    QQuickItem* shown(const QString& name) const
    {
        // The lambda stores its last look-up here, so the item that ended the wait is the one
        // returned. After 10 seconds without it the result is null.
        QQuickItem* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = item(name)) != nullptr; }, 10000))
            return nullptr;
        return found;
    }
    // Searched for by type on each call, not kept, because the layout comes and goes with sign-in
    // and sign-out. Callers use it after signIn(), which has waited for the layout.
    AppLayoutController* controller() const { return view.rootObject()->findChild<AppLayoutController*>(); }

    // Waits for the provider to finish loading, logs in, then waits for the role's start page. It
    // reports failure as false, because QVERIFY's bare return does not fit a bool function; the
    // tests wrap the call in QVERIFY instead.
    bool signIn(const Account& account)
    {
        if (!QTest::qWaitFor([&] { return !auth()->isLoading(); }, 10000))
            return false;
        test::await(auth()->login(account.name, account.password));
        // Worked out after the login, since it depends on the user who has just signed in.
        const QString start = AppRouter::startPage(auth()->user());
        // Both conditions are needed: the location can be right before the layout's item exists,
        // and tests reach for layout items straight afterwards.
        return QTest::qWaitFor(
            [&] { return router()->location() == start && item(QStringLiteral("appLayout")); }, 5000);
    }

    // The order matters: the window must be exposed to take input, and the pages must be at rest
    // so that the target is not moving away from the click. A failed QVERIFY returns from this
    // method only; the test is marked as failed but runs on to its next line.
    void click(QQuickItem* target)
    {
        QVERIFY(target);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([&] { return settled(); }, 10000));
        QVERIFY(pages.click(target));
    }

    bool settled() const { return pages.settled(); }

    // Reads the labels from the controller's list, in menu order, and not from drawn items. A
    // passing comparison therefore says nothing yet about what is on screen.
    QStringList shownMenu() const
    {
        QStringList labels;
        for (const QVariant& v : controller()->menu())
            labels << v.toMap().value(QStringLiteral("label")).toString();
        return labels;
    }
};

// The expected labels per role, in display order. The order is part of the check, because
// activeIndex() counts positions in the same list.
const QStringList kUserMenu {
    QStringLiteral("Events"), QStringLiteral("Rooms"), QStringLiteral("My Bookings"), QStringLiteral("Support")};
const QStringList kManagerMenu {QStringLiteral("Dashboard"), QStringLiteral("Pending"), QStringLiteral("Agenda"),
    QStringLiteral("Users"), QStringLiteral("Support")};
// The navigation test relies on these positions: Pending is 1 and Agenda is 3.
const QStringList kAdminMenu {QStringLiteral("Dashboard"), QStringLiteral("Pending"), QStringLiteral("Events"),
    QStringLiteral("Agenda"), QStringLiteral("Rooms"), QStringLiteral("Users"), QStringLiteral("Audit"),
    QStringLiteral("Support")};

} // namespace

// Drives complete clients against one server process that lives as long as the test object. Tests
// that need a client build their own, so preferences and windows are not shared, but the accounts
// and data on the server are.
class TestAppLayout : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    // Keyed by the account names the tests use, such as "user" or "multi", and filled from the
    // server's data directory once it has started.
    QHash<QString, Account> m_accounts;

    // An unknown name gives a default-constructed account, so a mistyped name shows up as a failed
    // sign-in.
    Account account(const char* name) const { return m_accounts.value(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The demo seed creates the accounts read below, so the start must succeed first. If it
        // fails, the server's log is the message.
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        // The role switch test needs this account. A failure in initTestCase makes Qt Test skip
        // the test functions, so its absence is reported once, here.
        QVERIFY(m_accounts.contains(QStringLiteral("multi")));
    }

    // Rows for the name beside the avatar and for the letter inside it. The cut lies between 15
    // and 16 characters, so there is one row on either side.
    void chipRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("initial");
        QTest::newRow("short") << QStringLiteral("Ada") << QStringLiteral("Ada") << QStringLiteral("A");
        QTest::newRow("15 characters") << QStringLiteral("Abcdefghijklmno") << QStringLiteral("Abcdefghijklmno")
                                       << QStringLiteral("A");
        // The first 15 letters stay and three dots replace the rest, so a name of 16 characters is
        // shown as 18.
        QTest::newRow("16 characters") << QStringLiteral("Abcdefghijklmnop") << QStringLiteral("Abcdefghijklmno...")
                                       << QStringLiteral("A");
        // With no first letter to take, the initial falls back to U while the shown name stays
        // empty.
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("U");
        QTest::newRow("lower-case start")
            << QStringLiteral("élodie") << QStringLiteral("élodie") << QStringLiteral("É");
        // 14 letters and then a character outside the basic plane: it is not split.
        QTest::newRow("astral at the cut")
            << (QStringLiteral("Abcdefghijklmn") + QString::fromUcs4(U"\U0001F600x"))
            << (QStringLiteral("Abcdefghijklmn") + QString::fromUcs4(U"\U0001F600...")) << QStringLiteral("A");
    }
    void chipRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, initial);
        QCOMPARE(AppLayoutController::cutName(name), shown);
        QCOMPARE(AppLayoutController::avatarInitial(name), initial);
    }

    // These helpers are static, so no client or sign-in is needed. A path starting with a slash is
    // put behind the service's base address, a full address passes unchanged, and an empty one
    // gives an empty QUrl.
    void roleLabelsAndAvatarSources()
    {
        QCOMPARE(AppLayoutController::roleLabel(UserRole::ADMIN), QStringLiteral("Admin"));
        QCOMPARE(AppLayoutController::roleLabel(UserRole::MANAGER), QStringLiteral("Manager"));
        QCOMPARE(AppLayoutController::roleLabel(UserRole::USER), QStringLiteral("User"));

        ApiService api(QStringLiteral("http://127.0.0.1:7777"), nullptr);
        QCOMPARE(AppLayoutController::avatarSource(QStringLiteral("/uploads/a.png"), &api),
            QUrl(QStringLiteral("http://127.0.0.1:7777/uploads/a.png")));
        QCOMPARE(AppLayoutController::avatarSource(QStringLiteral("https://cdn.example.com/a.png"), &api),
            QUrl(QStringLiteral("https://cdn.example.com/a.png")));
        QVERIFY(AppLayoutController::avatarSource(QString(), &api).isEmpty());
    }

    // Each role at both sides of the width class, in both themes.
    void layoutPerRoleAndWidth_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("startPage");
        // Two themes, two widths and three accounts make 12 rows, named like "user 767 dark". 767
        // is the last width with the bottom bar and 768 the first with the sidebar.
        for (const bool dark : {true, false}) {
            for (const int width : {767, 768}) {
                const QByteArray suffix = QByteArray::number(width) + (dark ? " dark" : " light");
                QTest::newRow(QByteArray("user " + suffix).constData())
                    << QStringLiteral("user") << width << dark << kUserMenu << QStringLiteral("calendarScreen");
                QTest::newRow(QByteArray("manager " + suffix).constData())
                    << QStringLiteral("manager") << width << dark << kManagerMenu << QStringLiteral("dashboardScreen");
                QTest::newRow(QByteArray("admin " + suffix).constData())
                    << QStringLiteral("admin") << width << dark << kAdminMenu << QStringLiteral("dashboardScreen");
            }
        }
    }
    void layoutPerRoleAndWidth()
    {
        QFETCH(QString, account);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QStringList, menu);
        QFETCH(QString, startPage);
        LayoutClient c(m_server.baseUrl(), dark, width);
        QVERIFY(c.signIn(m_accounts.value(account)));
        // signIn() has waited for the location and the layout, but the page inside the layout may
        // still be loading.
        QVERIFY(QTest::qWaitFor([&] { return c.item(startPage) != nullptr; }, 10000));
        QCOMPARE(c.shownMenu(), menu);
        // The same limit as in the rows: 767 gives false, 768 gives true. Exactly one of the two
        // bars may be visible.
        const bool wide = width >= 768;
        QCOMPARE(c.item(QStringLiteral("sidebar"))->isVisible(), wide);
        QCOMPARE(c.item(QStringLiteral("bottomBar"))->isVisible(), !wide);
        QCOMPARE(c.item(QStringLiteral("userChipName"))->isVisible(), wide);
        // One drawn item per menu entry, in the bar that is shown.
        const QString prefix = wide ? QStringLiteral("sideItem_") : QStringLiteral("barItem_");
        for (const QVariant& v : c.controller()->menu()) {
            // The side menu creates its items when it is laid out: give it the frame it needs.
            const QString name = prefix + v.toMap().value(QStringLiteral("path")).toString();
            // An entry may exist before it is visible, so both are awaited. The item's name is the
            // failure message, which tells which entry is missing.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             QQuickItem* entry = c.item(name);
                             return entry && entry->isVisible();
                         },
                         10000),
                qPrintable(name));
        }
        // Holds for all three roles, because each start page is the first entry of its menu:
        // Events for users, Dashboard for managers and admins.
        QCOMPARE(c.controller()->activeIndex(), 0);
        // Only the file name is compared, so the folder or resource prefix of the logo does not
        // matter here.
        QCOMPARE(c.item(QStringLiteral("headerLogo"))->property("source").toUrl().fileName(),
            dark ? QStringLiteral("quorin-scheduler-logo-w.svg") : QStringLiteral("quorin-scheduler-logo-b.svg"));
        QVERIFY(QTest::qWaitFor([&] { return c.settled(); }, 10000)); // transitions end before the picture
        QVERIFY(test::saveScreenshot(c.view,
            test::screenshotPath(QStringLiteral("layout-%1-%2-%3")
                                     .arg(account)
                                     .arg(width)
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }

    void activeItemFollowsThePathAndItemsNavigate()
    {
        LayoutClient c(m_server.baseUrl(), true, 1280);
        QVERIFY(c.signIn(account("admin")));
        // The location and the active index are checked straight after this call, without a wait,
        // so both must have changed by the time it returns. Only the page itself may come later.
        c.app()->navigationService()->navigateToApprovalsWithBooking(QStringLiteral("42"));
        QCOMPARE(c.router()->location(), QStringLiteral("/app/pending?bookingId=42"));
        // The query is left out of the match: "/app/pending?bookingId=42" still selects Pending,
        // the second admin entry.
        QCOMPARE(c.controller()->activeIndex(), 1);
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("approvalsScreen")) != nullptr; }, 10000));
        QCOMPARE(c.item(QStringLiteral("approvalsScreen"))
                     ->property("routeParams")
                     .toMap()
                     .value(QStringLiteral("bookingId"))
                     .toString(),
            QStringLiteral("42"));
        // The drawn items must agree with the controller's index: the new entry is lit and the
        // start page's entry no longer is.
        QVERIFY(c.shown(QStringLiteral("sideItem_/app/pending"))->property("active").toBool());
        QVERIFY(!c.shown(QStringLiteral("sideItem_/app/dashboard"))->property("active").toBool());

        // Same page, another query: the page stays and takes the new parameter.
        QQuickItem* pending = c.item(QStringLiteral("approvalsScreen"));
        c.app()->navigationService()->navigateTo(QStringLiteral("/app/pending?bookingId=43"));
        // Comparing pointers tells a page that was kept from a new one with the same name.
        QCOMPARE(c.item(QStringLiteral("approvalsScreen")), pending);
        QCOMPARE(pending->property("routeParams").toMap().value(QStringLiteral("bookingId")).toString(),
            QStringLiteral("43"));
        // The queue opens each booking's details over itself (42, then 43);
        // closed, the menu takes clicks again.
        auto* drawers = DrawerService::forRoot(c.app());
        QTRY_COMPARE(drawers->openSheetCount(), 2);
        QCOMPARE(drawers->currentDrawerName(), QStringLiteral("bookingDetails"));
        // One call takes away one sheet, so the count goes from 2 to 1 to 0, with a wait after
        // each step.
        drawers->closeDrawer();
        QTRY_COMPARE(drawers->openSheetCount(), 1);
        drawers->closeDrawer();
        QTRY_COMPARE(drawers->openSheetCount(), 0);
        // A count of zero does not yet mean that the sheet has left the screen. It must be gone or
        // hidden, or it could take the next click meant for the menu.
        QTRY_VERIFY(!c.item(QStringLiteral("routedSheet")) || !c.item(QStringLiteral("routedSheet"))->isVisible());

        // Pressing an item goes to its path; the new page slides and fades in.
        c.click(c.shown(QStringLiteral("sideItem_/app/agenda")));
        QCOMPARE(c.router()->location(), QStringLiteral("/app/agenda"));
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("agendaScreen")) != nullptr; }, 10000));
        QQuickItem* agenda = c.item(QStringLiteral("agendaScreen"));
        // Read as soon as the page is found. A pause before this line would let the fade finish
        // and make the check fail.
        QVERIFY(agenda->opacity() < 1.0);
        QVERIFY(QTest::qWaitFor([&] { return agenda->opacity() == 1.0 && agenda->x() == 0.0; }, 2000));
        // The old page outlives the change for a while and is removed afterwards, hence the wait
        // for null.
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("approvalsScreen")) == nullptr; }, 2000));
        QCOMPARE(c.controller()->activeIndex(), 3);

        // Narrow: the bottom bar navigates the same way.
        c.view.resize(700, 720);
        // 700 is below the limit of 768, so the running layout must swap its bars on a resize,
        // without being loaded again.
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("bottomBar"))->isVisible(); }, 2000));
        c.click(c.shown(QStringLiteral("barItem_/app/audit")));
        QCOMPARE(c.router()->location(), QStringLiteral("/app/audit"));
    }

    // Starts dark and switches to light with one click. The checks after the click do not wait, so
    // provider, symbol and logo must all have changed when it returns.
    void themeSwitchSwapsLogoAndSymbolAtOnce()
    {
        LayoutClient c(m_server.baseUrl(), true, 1024);
        QVERIFY(c.signIn(account("user")));
        // The symbol names the theme a click would lead to, so it shows light_mode while the theme
        // is dark.
        QCOMPARE(
            c.item(QStringLiteral("themeSwitchSymbol"))->property("text").toString(), QStringLiteral("light_mode"));
        c.click(c.item(QStringLiteral("themeSwitch")));
        QVERIFY(!c.app()->themeProvider()->isDark());
        QCOMPARE(c.item(QStringLiteral("themeSwitchSymbol"))->property("text").toString(), QStringLiteral("dark_mode"));
        QCOMPARE(c.item(QStringLiteral("headerLogo"))->property("source").toUrl().fileName(),
            QStringLiteral("quorin-scheduler-logo-b.svg"));
    }

    void sidebarCollapsesWithTooltipsOnly()
    {
        LayoutClient c(m_server.baseUrl(), false, 1024);
        QVERIFY(c.signIn(account("user")));
        QQuickItem* sidebar = c.item(QStringLiteral("sidebar"));
        // The sidebar has two resting widths, 205 expanded and 64 collapsed; values in between
        // occur only during the animation.
        QCOMPARE(sidebar->width(), 205.0);
        QCOMPARE(c.item(QStringLiteral("collapseSymbol"))->property("text").toString(), QStringLiteral("chevron_left"));
        c.click(c.item(QStringLiteral("collapseSwitch")));
        // The state changes at once and the width follows, which is why the width alone is awaited
        // below.
        QVERIFY(c.controller()->sidebarCollapsed());
        QVERIFY(sidebar->width() > 64.0); // animated, not a jump
        QVERIFY(QTest::qWaitFor([&] { return sidebar->width() == 64.0; }, 2000));
        QCOMPARE(
            c.item(QStringLiteral("collapseSymbol"))->property("text").toString(), QStringLiteral("chevron_right"));
        // This pointer is used again after the page change and the second switch, so the menu must
        // keep its items through both.
        QQuickItem* rooms = c.shown(QStringLiteral("sideItem_/app/rooms"));
        // The label is hidden, not removed: findItem() still has to find it inside the collapsed
        // entry.
        QVERIFY(!findItem(rooms, QStringLiteral("sideLabel"))->isVisible());
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(QStringLiteral("layout-user-collapsed-light"))));
        // The collapsed state survives page changes.
        c.click(rooms);
        QCOMPARE(c.router()->location(), QStringLiteral("/app/rooms"));
        QVERIFY(c.controller()->sidebarCollapsed());
        c.click(c.item(QStringLiteral("collapseSwitch")));
        QVERIFY(QTest::qWaitFor([&] { return sidebar->width() == 205.0; }, 2000));
        QVERIFY(findItem(rooms, QStringLiteral("sideLabel"))->isVisible());
    }

    // Switches a signed-in account with several roles from user to manager and checks the
    // controller's list, the role in the header and the side menu, all without a new sign-in.
    void roleSwitchRebuildsTheMenu()
    {
        LayoutClient c(m_server.baseUrl(), true, 1280);
        QVERIFY(c.signIn(account("multi")));
        QCOMPARE(c.shownMenu(), kUserMenu);
        QCOMPARE(c.item(QStringLiteral("userChipRole"))->property("text").toString(), QStringLiteral("User"));
        test::await(c.auth()->switchRole(UserRole::MANAGER));
        QCOMPARE(c.shownMenu(), kManagerMenu);
        QCOMPARE(c.item(QStringLiteral("userChipRole"))->property("text").toString(), QStringLiteral("Manager"));
        // Users is in the manager's menu and not in the user's, so finding its item proves that
        // the drawn menu was rebuilt along with the controller's list.
        QVERIFY(QTest::qWaitFor([&] { return c.shown(QStringLiteral("sideItem_/app/users")) != nullptr; }, 2000));
        // Goes back to the role the test began with, because the server and its accounts are
        // shared with the other tests.
        test::await(c.auth()->switchRole(UserRole::USER));
    }

    void avatarComesFromTheServerOrFallsBack()
    {
        LayoutClient c(m_server.baseUrl(), true, 1280);
        QVERIFY(c.signIn(account("user")));
        QQuickItem* avatar = c.item(QStringLiteral("headerAvatar"));
        const QString name = c.auth()->user()->name;
        // Without a picture the avatar shows the name's first letter in upper case.
        QCOMPARE(
            findItem(avatar, QStringLiteral("avatarInitial"))->property("text").toString(), name.left(1).toUpper());
        // Starts from the complete current record, so the update changes the avatar address and
        // nothing else.
        QJsonObject record = c.auth()->user()->toJson();
        record.insert(QStringLiteral("avatarUrl"), QStringLiteral("/uploads/missing.png"));
        c.auth()->updateUser(record);
        QCOMPARE(avatar->property("source").toUrl(),
            QUrl(m_server.baseUrl().toString() + QStringLiteral("/uploads/missing.png")));
        // The server has no such picture: the initial stays.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The image status is read as a number: 2 is still loading, 3 is the final error.
                // Waiting for 3 makes sure the request has really failed before the initial is
                // checked.
                const int status = findItem(avatar, QStringLiteral("avatarImage"))->property("status").toInt();
                return status == 3; // Image.Error
            },
            5000));
        QVERIFY(findItem(avatar, QStringLiteral("avatarInitial"))->isVisible());
    }

    void signOutLeavesTheLayout()
    {
        LayoutClient c(m_server.baseUrl(), true, 1280);
        QVERIFY(c.signIn(account("manager")));
        // The location must be right as soon as the logout has finished, while the layout may take
        // longer to go. Once it has gone, the login page must already be there, as that check does
        // not wait.
        test::await(c.auth()->logout());
        QCOMPARE(c.router()->location(), QStringLiteral("/login"));
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("appLayout")) == nullptr; }, 10000));
        QVERIFY(c.item(QStringLiteral("loginScreen")));
    }

    void unknownPathShowsTheErrorPage()
    {
        LayoutClient c(m_server.baseUrl(), true, 1280);
        QVERIFY(c.signIn(account("user")));
        c.app()->navigationService()->navigateTo(QStringLiteral("/app/nowhere"));
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("routerErrorScreen")) != nullptr; }, 10000));
        // Only the presence of a message is checked, so its wording can change freely.
        QVERIFY(!c.item(QStringLiteral("routerErrorText"))->property("text").toString().isEmpty());
        c.click(c.item(QStringLiteral("routerErrorHome")));
        // Home depends on the role: for a user it is the schedule, the same page that sign-in
        // leads to.
        QCOMPARE(c.router()->location(), QStringLiteral("/app/schedule"));
        QVERIFY(QTest::qWaitFor([&] { return c.item(QStringLiteral("calendarScreen")) != nullptr; }, 10000));
    }

    // Works without a server or view. The hub is declared before the controller and so outlives
    // it, and the four null arguments mean that starting must cope without those objects. The flag
    // must be false after construction and change only through startNotifications().
    void notificationsStartOncePerLayout()
    {
        UnifiedNotificationService hub;
        AppLayoutController controller(nullptr, nullptr, nullptr, nullptr, &hub);
        QVERIFY(!controller.notificationsInitialized());
        test::await(controller.startNotifications());
        QVERIFY(controller.notificationsInitialized());
        test::await(controller.startNotifications()); // nothing more happens
        QVERIFY(controller.notificationsInitialized());
    }
};

// The moc file follows because the Q_OBJECT class is declared in this source file and not in a
// header.
NIMBREL_TEST_MAIN(TestAppLayout)
#include "tst_app_layout.moc"
