// The profile sheet against the real reference server and its demo
// accounts: role switching, the display name, the picture, the password, the
// sheet's size as sections open and close, and signing out through the dialog.

#include "await.h"
#include "components/drawers/image_picker.h"
#include "components/drawers/profile_drawer_controller.h"
#include "components/layout/app_layout_controller.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <QCoro/QCoroNetworkReply>

using namespace nimbrel;

namespace {

// Any item of the window by name, popups included.
using test::findItem;

// Hands the sheet a file instead of asking the user.
class FilePicker : public ImagePicker {
public:
    // What each pick answers. Unset stands for a user who picked nothing. The value is not used up
    // by a pick, so the same file is handed out again until a test changes it.
    std::optional<QString> path;
    // Counts the picks, so a test can tell "asked, and nothing chosen" from "never asked"; both
    // leave the account unchanged.
    int asked = 0;
    // There is no co_await in the body, so the answer is ready as soon as the call returns and no
    // dialog or event loop is involved.
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        ++asked;
        co_return path;
    }
};

// A real PNG picture, padded after its end to exactly `size` bytes.
QByteArray pngOfSize(qint64 size)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#2563EB")));
    QPainter painter(&image);
    painter.setBrush(QColor(QStringLiteral("#F59E0B")));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(24, 24, 48, 48));
    // The painter has to let go of the image before it is saved, so that all drawing is finished
    // and nothing is still painting on it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Zero bytes go after the finished PNG data, where a decoder has already met the end of the
    // picture, so the file still loads. A `size` smaller than the encoded picture changes nothing:
    // the result is then longer than asked for.
    if (size > bytes.size())
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// One running client: its own application root, window and picker, signed in to the given server.
// Call start() first and go on only if it returns true, then open(); the helpers below look items
// up in the loaded window and mostly use them without a null check.
struct ProfileClient {
    ProfileClient(const QUrl& server, std::optional<bool> dark = std::nullopt)
        : root(test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.toString()}})
    {
    }

    // The order matters: wait until the provider has finished its own loading, sign in, and only
    // then load the QML, so that the sheet is built for a signed-in user. Returns false if loading
    // never ends, the QML does not load, the window is not exposed or the controller is not found.
    bool start(const QString& email, const QString& password)
    {
        AuthProvider* auth = root.root()->authProvider();
        if (!QTest::qWaitFor([auth] { return !auth->isLoading(); }, 15000))
            return false;
        test::await(auth->login(email, password));
        if (!root.load(view, QStringLiteral("ProfileDrawer.qml")))
            return false;
        view.resize(900, 760);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        // The drawer alone stands in for the root page stack.
        NavigationService::forRoot(root.root())->attachContext(view.rootObject());
        // Found by type among the children of the QML root. The controller is handed a plain
        // pointer to this struct's own picker, so uploads take their file from `picker.path`.
        controller = view.rootObject()->findChild<ProfileDrawerController*>();
        if (controller)
            controller->setPicker(&picker);
        return controller != nullptr;
    }

    // Calls the QML function by name and ignores whether the call worked; success is judged by the
    // sheet alone. It must come to rest at 62 % of the height within three seconds, so a sheet
    // that opens at 82 % because a section is still open also counts as a failure.
    bool open()
    {
        QMetaObject::invokeMethod(view.rootObject(), "open");
        return QTest::qWaitFor([this] { return qAbs(fraction() - 0.62) < 1e-6; }, 3000);
    }

    QQuickItem* item(const char* name) { return findItem(view.contentItem(), QString::fromLatin1(name)); }
    // Gives -1 while the sheet does not exist. No expected height is near that, so a polling
    // caller simply keeps waiting instead of reading from a null item.
    double fraction() { return item("profileSheet") ? item("profileSheet")->property("fraction").toDouble() : -1; }
    bool fractionReaches(double target)
    {
        return QTest::qWaitFor([&] { return qAbs(fraction() - target) < 1e-6; }, 3000);
    }
    // A negative x, the default, means the centre of the item. The click goes to a point in the
    // window, not to the item itself, so the target must be in view and uncovered; press() takes
    // care of the scrolling.
    void click(QQuickItem* target, QPointF at = QPointF(-1, -1))
    {
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(&view, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    }
    // Scrolls the sheet so that `target` is in view (the lower sections start below the fold).
    void reveal(QQuickItem* target)
    {
        QQuickItem* scroller = item("profileScroller");
        auto* content = scroller->property("contentItem").value<QQuickItem*>();
        // Measured in the content's own coordinates, which do not move when the sheet scrolls, so
        // it can be compared directly with contentY.
        const double top = target->mapToItem(content, QPointF(0, 0)).y();
        const double y = scroller->property("contentY").toDouble();
        if (top >= y && top + target->height() <= y + scroller->height())
            return;
        // The target's bottom edge ends up 16 above the lower edge of the view, within what can be
        // scrolled. With a view 500 high, content 1200 high and a target 40 high at 900, contentY
        // becomes 900 + 40 - 500 + 16 = 456, below the limit of 700. A target near the top gives a
        // negative number and ends at 0.
        const double most = qMax(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        scroller->setProperty("contentY", qBound(0.0, top + target->height() - scroller->height() + 16, most));
    }
    // Waits for the sections to stop growing or shrinking (each frame the same sheet).
    bool settled()
    {
        QQuickItem* scroller = item("profileScroller");
        double last = -1;
        int same = 0;
        return QTest::qWaitFor(
            [&] {
                // Five readings in a row must equal the one before; any change starts the count
                // again. For 300, 340, 380 and then 380 five more times, the count stays 0 up to
                // the first 380 and reaches 5 on the last one. Starting from -1 keeps the very
                // first reading from counting as a repeat.
                const double now = scroller->property("contentHeight").toDouble();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            5000);
    }
    // Settle, scroll, click, in this order: a position worked out while a section is still growing
    // would be out of date by the time of the click. The result of settled() is not checked, so
    // after five seconds the click is made anyway. The item must already exist.
    void press(const char* name)
    {
        settled();
        reveal(item(name));
        click(item(name));
    }
    QString lastToast()
    {
        // Relies on index 0 being the latest message. With no toast at all the text is empty, so a
        // comparison fails instead of reading an entry that is not there.
        auto* toasts = ToastNotification::forRoot(root.root());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    AuthProvider* auth() { return root.root()->authProvider(); }

    // Declared before the view on purpose of lifetime: members are destroyed in reverse order, so
    // the window and its QML items go first while the application root still exists.
    test::TestRoot root;
    QQuickView view;
    FilePicker picker;
    ProfileDrawerController* controller = nullptr;
};

// The status of a plain GET, as a calendar program fetches the feed.
int statusOf(const QUrl& url)
{
    // A network manager of its own shares no cookies or headers with the signed-in client, so a
    // 200 shows that the address alone is enough. The reply is declared after the manager and is
    // therefore destroyed first; the manager is its parent and would otherwise delete it too.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 15000))
        return -1;
    // A request that finished without any HTTP answer has no status attribute and gives 0, while
    // -1 means that it did not finish in time.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Every line the client writes while it lives, to check that no secret is among them.
QStringList g_logged;
// The handler that was active before, kept so that messages still reach the test's normal output
// and can be put back afterwards.
QtMessageHandler g_previousHandler = nullptr;
// A plain function with global state, because Qt takes a message handler only as a function
// pointer, which cannot carry a captured list.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_logged << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// All tests share one server process, and Qt Test runs the slots in the order they are declared,
// so changes on the server outlive a test. Tests that depend on a certain state either create it
// first, as with the calendar feed, or undo their change, as with the admin password. Each test
// builds its own client.
class TestProfileDrawer : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_demo;

    QString password(const char* account) const { return m_demo.value(QString::fromLatin1(account)).password; }
    // Counts over the whole server log since the start, so the number alone says little. Take it
    // before an action and compare the difference afterwards.
    int logCount(const char* line) const { return static_cast<int>(m_server.log().count(line)); }

    // Returns null when the client did not start. QVERIFY cannot be used here, since it expands to
    // a bare return that does not fit a function with a result, so every caller has to check the
    // pointer itself.
    std::unique_ptr<ProfileClient> client(const char* account, std::optional<bool> dark = std::nullopt)
    {
        auto c = std::make_unique<ProfileClient>(m_server.baseUrl(), dark);
        if (!c->start(QString::fromLatin1(account), password(account)))
            return nullptr;
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server log is the failure message, which shows why the process did not come up. When
        // this slot fails, Qt Test does not run the test functions.
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        m_demo = test::demoAccountsOf(m_server.dataDir());
        // Makes sure the accounts were really read. An unknown name would otherwise pass unnoticed
        // through password(), which falls back to a default entry.
        QVERIFY(m_demo.contains(QStringLiteral("multi")));
    }

    // Only an account with several roles sees the role chips.
    void switchRoleBoxOnlyForSeveralRoles_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("one role") << "user" << QStringList();
        QTest::newRow("every role") << "multi"
                                    << QStringList {
                                           QStringLiteral("ADMIN"), QStringLiteral("MANAGER"), QStringLiteral("USER")};
    }
    void switchRoleBoxOnlyForSeveralRoles()
    {
        QFETCH(QString, account);
        QFETCH(QStringList, chips);
        auto c = client(account.toLatin1().constData());
        QVERIFY(c);
        QVERIFY(c->open());
        QCOMPARE(c->item("switchRoleBox")->isVisible(), !chips.isEmpty());
        // The controller still reports the single role of a one-role account; only the box is
        // hidden. For such an account the row's empty list therefore stands for "no box" and not
        // for "no roles".
        QCOMPARE(c->controller->roles(), chips.isEmpty() ? QStringList {c->controller->roleName()} : chips);
        for (const QString& role : chips)
            QVERIFY(c->item(qPrintable(QStringLiteral("roleChip_") + role)));
        QCOMPARE(c->item("profileName")->property("text").toString(), c->auth()->user()->name);
        QCOMPARE(c->item("profileEmail")->property("text").toString(), account);
        QCOMPARE(c->item("profileInitial")->property("text").toString(), c->auth()->user()->name.left(1).toUpper());
    }

    // Pressing a role chip switches, closes the sheet, goes to that role's start page and says so.
    void switchRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("location");
        QTest::newRow("manager") << "MANAGER"
                                 << "/app/dashboard";
        QTest::newRow("user") << "USER"
                              << "/app/schedule";
        QTest::newRow("admin") << "ADMIN"
                               << "/app/dashboard";
    }
    void switchRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, location);
        auto c = client("multi");
        QVERIFY(c);
        // The switch must be a real one, and the chip of the current role is disabled. In the
        // ADMIN row an account that is already ADMIN is first moved to USER; in the other two rows
        // it would be moved to ADMIN.
        if (c->auth()->user()->roleName() == role) {
            const UserRole other = role == QLatin1String("ADMIN") ? UserRole::USER : UserRole::ADMIN;
            test::await(c->auth()->switchRole(other));
        }
        // A page that is no role's expected start page, so reaching the row's location proves that
        // the switch navigated.
        c->root.root()->router()->navigate(QStringLiteral("/app/rooms"));
        QVERIFY(c->open());
        QQuickItem* chip = c->item(qPrintable(QStringLiteral("roleChip_") + role));
        QVERIFY(chip && chip->isEnabled());
        QVERIFY(!c->item(qPrintable(QStringLiteral("roleChip_") + c->auth()->user()->roleName()))->isEnabled());
        c->click(chip);
        // The click only starts the switch, so role and location are polled. The toast is compared
        // once both have arrived.
        QTRY_COMPARE(c->auth()->user()->roleName(), role);
        QTRY_COMPARE(c->root.root()->router()->location(), location);
        QCOMPARE(c->lastToast(), QStringLiteral("Switched to ") + role + QStringLiteral(" role"));
        QTRY_VERIFY(!c->view.rootObject()->property("isOpen").toBool());
    }

    // The name is trimmed; blanks only send nothing.
    void saveProfile()
    {
        auto c = client("manager");
        QVERIFY(c);
        QVERIFY(c->open());
        c->click(c->item("accountSectionHeader"));
        QVERIFY(c->controller->accountExpanded());
        const int patchesBefore = logCount("PATCH /api/auth/me/profile");

        c->controller->setName(QStringLiteral("   "));
        // Called directly instead of through the button, because the returned task can be awaited;
        // the checks that follow then see the finished result.
        test::await(c->controller->_updateProfile());
        QCOMPARE(c->lastToast(), QStringLiteral("Name cannot be empty"));
        QVERIFY(c->controller->accountExpanded());

        c->controller->setName(QStringLiteral("  Morgan Manager  "));
        test::await(c->controller->_updateProfile());
        QCOMPARE(c->lastToast(), QStringLiteral("Profile updated successfully!"));
        QCOMPARE(c->auth()->user()->name, QStringLiteral("Morgan Manager"));
        QCOMPARE(c->item("profileName")->property("text").toString(), QStringLiteral("Morgan Manager"));
        // A successful save folds the section, and with no section open the sheet goes back to its
        // smaller height. The refused blank name above left the section open.
        QVERIFY(!c->controller->accountExpanded());
        QVERIFY(!c->controller->isSavingProfile());
        QVERIFY(c->fractionReaches(0.62));
        // Exactly one request reached the server, and it holds the trimmed name.
        auto me = c->root.root()->apiService()->get(QStringLiteral("/api/auth/me"));
        QCOMPARE(test::await(std::move(me))
                     .value(QStringLiteral("user"))
                     .toObject()
                     .value(QStringLiteral("name"))
                     .toString(),
            QStringLiteral("Morgan Manager"));
        // Counted from before the blank attempt, so exactly one more also proves that the blank
        // name sent nothing. It is polled because the log comes from another process and may
        // arrive late.
        QTRY_COMPARE(logCount("PATCH /api/auth/me/profile"), patchesBefore + 1);
    }

    // A real PNG of exactly 10 MiB is uploaded and shown; one byte more is refused.
    void uploadAvatar()
    {
        auto c = client("user");
        QVERIFY(c);
        QVERIFY(c->open());
        QTemporaryDir dir;
        const QString exact = dir.filePath(QStringLiteral("portrait.png"));
        const QString tooBig = dir.filePath(QStringLiteral("huge.png"));
        {
            // The inner block closes both files at its end, which writes out whatever is still
            // buffered before the size is checked and the upload reads them.
            QFile f(exact);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 10 × 1024 × 1024 = 10485760 is the largest size accepted; the second file has one
            // byte more.
            f.write(pngOfSize(10485760));
            QFile g(tooBig);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(pngOfSize(10485761));
        }
        QCOMPARE(QFileInfo(exact).size(), 10485760);

        // Nothing picked: nothing happens.
        c->picker.path.reset();
        test::await(c->controller->_uploadAvatar());
        QCOMPARE(c->picker.asked, 1);
        // Needs an account that has no picture yet, so no earlier test may upload one for this
        // user.
        QVERIFY(!c->auth()->user()->avatarUrl);

        const int uploadsBefore = logCount("POST /api/upload/avatar");
        c->picker.path = tooBig;
        test::await(c->controller->_uploadAvatar());
        QCOMPARE(c->lastToast(), QStringLiteral("Image must be less than 10MB"));
        QVERIFY(!c->controller->isUploadingAvatar());

        c->picker.path = exact;
        test::await(c->controller->_uploadAvatar());
        QCOMPARE(c->lastToast(), QStringLiteral("Avatar updated successfully!"));
        QVERIFY(!c->controller->isUploadingAvatar());
        const QString url = c->auth()->user()->avatarUrl.value_or(QString());
        QVERIFY2(url.startsWith(QLatin1String("/uploads/")), qPrintable(url));
        // The count was taken before the oversized file was tried, so one more in total shows that
        // this file was refused without an upload request.
        QTRY_COMPARE(logCount("POST /api/upload/avatar"), uploadsBefore + 1);
        // The server answers with a path only; the address to load is the base URL with that path
        // behind it.
        QCOMPARE(c->controller->avatarSource(), m_server.baseUrl().toString() + url);
        // Polled because the picture is loaded over the network after the address has changed.
        // Ready also shows that the padding behind the PNG data does not disturb decoding.
        QTRY_COMPARE(c->item("profileAvatarImage")->property("status").toInt(), 1 /* Image.Ready */);

        // The server keeps the very bytes.
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(c->controller->avatarSource())));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        // A picture that had been encoded again would lose its padding and come back far shorter
        // than this.
        QCOMPARE(reply->readAll().size(), 10485760);
        reply->deleteLater();
    }

    // Blanks around the texts are trimmed before sending; "^" is not one of the
    // special characters here, so such a password is refused without a request.
    void changePassword()
    {
        auto c = client("admin");
        QVERIFY(c);
        QVERIFY(c->open());
        c->click(c->item("securitySectionHeader"));
        QVERIFY(c->fractionReaches(0.82));
        const int before = logCount("POST /api/auth/me/change-password");
        const QString old = password("admin");

        c->controller->setCurrentPassword(old);
        c->controller->setNewPassword(QStringLiteral("Newpass12^"));
        c->controller->setConfirmPassword(QStringLiteral("Newpass12^"));
        test::await(c->controller->_changePassword());
        QCOMPARE(c->lastToast(),
            QStringLiteral("Password must contain at least one uppercase letter, one lowercase letter, "
                           "one number, and one special character"));
        QVERIFY(c->controller->securityExpanded());

        // The two new texts carry different blanks, spaces on one side and a tab on the other, so
        // they match only if both are trimmed before they are compared.
        c->controller->setCurrentPassword(QStringLiteral("  ") + old + QStringLiteral("  "));
        c->controller->setNewPassword(QStringLiteral("  Newpass12#  "));
        c->controller->setConfirmPassword(QStringLiteral("Newpass12#\t"));
        test::await(c->controller->_changePassword());
        QCOMPARE(c->lastToast(), QStringLiteral("Password changed successfully!"));
        // Still counted from before the first attempt: the refused password must not have added a
        // request.
        QTRY_COMPARE(logCount("POST /api/auth/me/change-password"), before + 1);
        QVERIFY(c->controller->currentPassword().isEmpty());
        QVERIFY(c->controller->newPassword().isEmpty());
        QVERIFY(c->controller->confirmPassword().isEmpty());
        QVERIFY(!c->controller->securityExpanded());
        QVERIFY(c->fractionReaches(0.62));

        // A failure keeps the texts and the section open.
        c->click(c->item("securitySectionHeader"));
        // The new password meets the rules here, so the request does go out and the refusal comes
        // from the server, unlike the first attempt, which ended in the client.
        c->controller->setCurrentPassword(QStringLiteral("Wrong-pass1!"));
        c->controller->setNewPassword(QStringLiteral("Another12#"));
        c->controller->setConfirmPassword(QStringLiteral("Another12#"));
        test::await(c->controller->_changePassword());
        QCOMPARE(c->lastToast(), QStringLiteral("The current password is incorrect."));
        QCOMPARE(c->controller->newPassword(), QStringLiteral("Another12#"));
        QVERIFY(c->controller->securityExpanded());
        QVERIFY(!c->controller->isChangingPassword());

        // The trimmed text is the new password.
        QTemporaryDir dir;
        // A second API client with its own token storage in a temporary folder, so this sign-in
        // does not touch the session of the sheet under test.
        PreferenceStore prefs(QDir(dir.path()).filePath(QStringLiteral("p.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(m_server.baseUrl().toString(), &tokens);
        auto login = api.post(QStringLiteral("/api/auth/login"),
            {{QStringLiteral("email"), QStringLiteral("admin")},
                {QStringLiteral("password"), QStringLiteral("Newpass12#")}});
        test::await(std::move(login));
        // Puts the demo password back, since password("admin") keeps returning the one read at the
        // start and any later sign-in as this account depends on it.
        auto back = api.changePassword(
            {{QStringLiteral("currentPassword"), QStringLiteral("Newpass12#")}, {QStringLiteral("newPassword"), old}});
        test::await(std::move(back));
    }

    // 62 % closed, 82 % with a section open, back to 62 % when none is.
    void sheetFollowsTheSections()
    {
        auto c = client("user");
        QVERIFY(c);
        QVERIFY(c->open());
        QCOMPARE(c->item("accountSectionArrow")->rotation(), 0.0);
        c->click(c->item("accountSectionHeader"));
        QVERIFY(c->fractionReaches(0.82));
        QTRY_COMPARE(c->item("accountSectionArrow")->rotation(), 180.0);
        QCOMPARE(c->item("accountSection")->property("border").value<QObject*>()->property("width").toDouble(), 2.0);
        c->click(c->item("securitySectionHeader"));
        // The sheet is already at 82 %, so the next check would pass at once. The pause gives a
        // wrong change of height time to begin.
        QTest::qWait(50);
        QVERIFY(c->fractionReaches(0.82));
        // Closes the first section while the second stays open: one open section is enough to keep
        // the larger height.
        c->click(c->item("accountSectionHeader"));
        QVERIFY(c->fractionReaches(0.82));
        c->click(c->item("securitySectionHeader"));
        QVERIFY(c->fractionReaches(0.62));
        QCOMPARE(c->item("securitySection")->property("border").value<QObject*>()->property("width").toDouble(), 1.0);

        // A new opening starts closed, with the current name and empty password fields.
        c->click(c->item("accountSectionHeader"));
        // Drafts that are never saved, so the checks after reopening can tell a reset from fields
        // that merely kept their old values.
        c->controller->setName(QStringLiteral("draft"));
        c->controller->setNewPassword(QStringLiteral("draft"));
        c->click(c->item("sheetCloseButton"));
        QTRY_VERIFY(!c->view.rootObject()->property("isOpen").toBool());
        QVERIFY(c->open());
        QVERIFY(!c->controller->accountExpanded());
        QCOMPARE(c->controller->name(), c->auth()->user()->name);
        QVERIFY(c->controller->newPassword().isEmpty());
    }

    // The sheet's picture follows the header's rule: an "http…" address as it
    // is, anything else behind the server's base URL, nothing without one.
    void avatarSourceFollowsTheHeaderRule_data()
    {
        // A QVariant and not a string, because a missing address has to be told apart from an
        // empty one: an invalid value removes the key from the user below.
        QTest::addColumn<QVariant>("stored"); // the user's avatarUrl; null for none
        QTest::addColumn<QString>("expected"); // "BASE" stands for the server's base URL
        QTest::newRow("uploaded path") << QVariant(QStringLiteral("/uploads/a.png")) << "BASE/uploads/a.png";
        QTest::newRow("path without slash") << QVariant(QStringLiteral("uploads/b.png")) << "BASE/uploads/b.png";
        QTest::newRow("http address") << QVariant(QStringLiteral("http://cdn.example.org/c.png"))
                                      << "http://cdn.example.org/c.png";
        QTest::newRow("https address") << QVariant(QStringLiteral("https://cdn.example.org/d.png?s=96"))
                                       << "https://cdn.example.org/d.png?s=96";
        QTest::newRow("none") << QVariant() << "";
    }
    void avatarSourceFollowsTheHeaderRule()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        auto c = client("user");
        QVERIFY(c);
        QJsonObject user = c->auth()->user()->toJson();
        if (stored.isValid())
            user.insert(QStringLiteral("avatarUrl"), stored.toString());
        else
            user.remove(QStringLiteral("avatarUrl"));
        c->auth()->updateUser(user);
        const QString base = c->root.root()->apiService()->baseUrl();
        // Filled in at run time, because the data rows are written without knowing the address of
        // the running server.
        expected.replace(QStringLiteral("BASE"), base);
        QCOMPARE(c->controller->avatarSource(), expected);
        // The same stored value goes through the header's own function, so the two places are
        // compared directly as well as with the expected text. For "none" the invalid variant
        // turns into an empty string.
        const QString header
            = AppLayoutController::avatarSource(stored.toString(), c->root.root()->apiService()).toString();
        QCOMPARE(c->controller->avatarSource(), header);
    }

    // At the size it opens with, the wheel scrolls the sheet's content down to
    // "Logout", which starts below the fold of a 1280×720 window.
    void wheelScrollsAtTheOpeningSize()
    {
        auto c = client("multi");
        QVERIFY(c);
        c->view.resize(1280, 720);
        QVERIFY(c->open());
        QQuickItem* scroller = c->item("profileScroller");
        QQuickItem* logout = c->item("logoutRow");
        QVERIFY(scroller && logout);
        const auto bottomOf = [&](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        // A condition of the test: if everything fitted into the window, the scrolling checks
        // would prove nothing.
        QVERIFY2(bottomOf(logout) > c->view.height(), "Logout starts below the fold");
        QCOMPARE(scroller->property("contentY").toDouble(), 0.0);

        const QPointF at = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        // One notch is 120 units, and a negative value turns the wheel towards the user, so
        // positive notches move down the content. turn(1) sends -120; turn(-60) sends +7200 in a
        // single event.
        const auto turn = [&](int notches) {
            QWheelEvent wheel(at, c->view.mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            // Delivered directly and handled before the call returns, so the position is read
            // right afterwards without waiting.
            QGuiApplication::sendEvent(&c->view, &wheel);
        };
        turn(1);
        QVERIFY(scroller->property("contentY").toDouble() > 0);
        QVERIFY(qAbs(c->fraction() - 0.62) < 0.001); // the sheet itself stays where it is
        // The limit of 40 ends the loop even if the wheel stops having an effect; the check after
        // it then fails.
        for (int i = 0; i < 40 && bottomOf(logout) > c->view.height(); ++i)
            turn(1);
        QVERIFY(bottomOf(logout) <= c->view.height());
        // Being inside the window is not enough: the row must also lie within the scrolling area,
        // at its lower edge, with one unit of tolerance for rounding, and at its upper edge.
        QVERIFY(bottomOf(logout) <= bottomOf(scroller) + 1);
        QVERIFY(logout->mapToScene(QPointF(0, 0)).y() >= scroller->mapToScene(QPointF(0, 0)).y());
        QVERIFY(test::saveScreenshot(c->view, test::screenshotPath(QStringLiteral("profile-drawer-scrolled")), 100));

        // Back up: the wheel works both ways, and stops at the top.
        turn(-60);
        QCOMPARE(scroller->property("contentY").toDouble(), 0.0);
    }

    void screenshotsWithBothSectionsOpen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size"); // empty: the client's own size, and no size in the file name
        QTest::newRow("dark") << true << QSize();
        QTest::newRow("light") << false << QSize();
        for (const QSize size : {QSize(1280, 720), QSize(700, 720)}) {
            const QString suffix = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("dark") + suffix)) << true << size;
            QTest::newRow(qPrintable(QStringLiteral("light") + suffix)) << false << size;
        }
    }
    void screenshotsWithBothSectionsOpen()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        auto c = client("multi", dark);
        QVERIFY(c);
        // A default QSize is invalid, so those two rows keep the 900×760 set by start() and get a
        // file name without a size.
        if (size.isValid())
            c->view.resize(size);
        QVERIFY(c->open());
        c->click(c->item("accountSectionHeader"));
        c->click(c->item("securitySectionHeader"));
        QVERIFY(c->fractionReaches(0.82));
        QTest::qWait(400); // the sections finish growing
        QString name = QStringLiteral("profile-drawer-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        if (size.isValid())
            name += QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        QVERIFY(test::saveScreenshot(c->view, test::screenshotPath(name), 100));
    }

    // Sign-out asks first; "Cancel" keeps the session, "Logout" ends it.
    void logoutThroughTheDialog()
    {
        auto c = client("user");
        QVERIFY(c);
        PreferenceStore* prefs = c->root.preferences();
        // Both entries must exist after signing in; otherwise finding them gone at the end would
        // say nothing about the sign-out.
        QVERIFY(prefs->readString(TokenStorage::kSessionCookieKey));
        QVERIFY(prefs->readString(TokenStorage::kTokenKey));
        QVERIFY(c->open());

        c->click(c->item("logoutArea"));
        // The name may not be found until the dialog has been shown, so existence is tested before
        // visibility on every poll.
        QTRY_VERIFY(c->item("logoutConfirmButton") && c->item("logoutConfirmButton")->isVisible());
        QCOMPARE(c->item("logoutDialogTitle")->property("text").toString(), QStringLiteral("Logout"));
        QCOMPARE(c->item("logoutDialogText")->property("text").toString(),
            QStringLiteral("Are you sure you want to logout?"));
        QCOMPARE(c->item("logoutCancelButton")->property("text").toString(), QStringLiteral("Cancel"));
        c->click(c->item("logoutCancelButton"));
        QTRY_VERIFY(!c->item("logoutCancelButton") || !c->item("logoutCancelButton")->isVisible());
        // Leaves time for a sign-out started by mistake to take effect before the session is
        // checked.
        QTest::qWait(100);
        QVERIFY(c->auth()->isAuthenticated());

        c->click(c->item("logoutArea"));
        QTRY_VERIFY(c->item("logoutConfirmButton") && c->item("logoutConfirmButton")->isVisible());
        QTest::qWait(200); // the dialog has finished appearing
        c->click(c->item("logoutConfirmButton"));
        QTRY_VERIFY(!c->auth()->isAuthenticated());
        QTRY_VERIFY(!prefs->readString(TokenStorage::kSessionCookieKey));
        QVERIFY(!prefs->readString(TokenStorage::kTokenKey));
        QTRY_COMPARE(c->root.root()->router()->location(), QStringLiteral("/login"));
    }

    // The Calendar feed section against the server: make the address (its
    // secret shown once and copied), renew it after the question (the old
    // address then answers 404), and turn the feed off. The secret is never logged.
    void calendarFeedCreateCopyRenewTurnOff()
    {
        auto c = client("user");
        QVERIFY(c);
        auto request = c->root.root()->apiService()->deleteCalendarFeed(); // a clean start
        test::await(std::move(request));
        QVERIFY(c->open());
        g_logged.clear();
        // Installed only after the list was cleared and the client had signed in, so the record
        // covers just the work with the feed.
        g_previousHandler = qInstallMessageHandler(recordMessage);
        // A failing check returns from the function at once; the guard puts the old handler back
        // on that way out too.
        const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });

        c->press("calendarSectionHeader");
        QVERIFY(c->fractionReaches(0.82));
        QTRY_VERIFY(c->controller->feedKnown());
        QCOMPARE(c->item("calendarFeedStatus")->property("text").toString(), QStringLiteral("No calendar feed yet."));
        QCOMPARE(c->item("calendarFeedCreateButton")->property("text").toString(), QStringLiteral("Create link"));
        QVERIFY(!c->item("calendarFeedCopyButton")->isEnabled());
        QVERIFY(!c->item("calendarFeedTurnOffButton")->isVisible());

        c->press("calendarFeedCreateButton");
        QTRY_VERIFY(!c->controller->feedUrl().isEmpty());
        const QUrl first(c->controller->feedUrl());
        QCOMPARE(c->lastToast(), QStringLiteral("Calendar link created"));
        QVERIFY(c->controller->feedActive());
        QVERIFY(c->controller->feedStatusText().startsWith(QStringLiteral("Your calendar feed is on (link made ")));
        QCOMPARE(c->item("calendarFeedLink")->property("text").toString(), first.toString());
        QCOMPARE(first.path(), QStringLiteral("/api/calendar/feed.ics"));
        // Takes what follows the last colon, so a base URL ending in ":8080" gives 8080. This
        // needs a base URL with an explicit port.
        QCOMPARE(first.port(), c->root.root()->apiService()->baseUrl().section(QLatin1Char(':'), -1).toInt());
        QCOMPARE(statusOf(first), 200);

        QTRY_VERIFY(c->item("calendarFeedCopyButton")->isEnabled());
        c->press("calendarFeedCopyButton");
        QCOMPARE(QGuiApplication::clipboard()->text(), first.toString());
        QCOMPARE(c->lastToast(), QStringLiteral("Link copied"));

        // Renewing asks first; "Cancel" keeps the address.
        QCOMPARE(c->item("calendarFeedCreateButton")->property("text").toString(), QStringLiteral("Renew link"));
        c->press("calendarFeedCreateButton");
        QTRY_VERIFY(c->item("renewFeedConfirmButton") && c->item("renewFeedConfirmButton")->isVisible());
        QCOMPARE(c->item("renewFeedDialogTitle")->property("text").toString(), QStringLiteral("Renew link?"));
        QTest::qWait(200); // the dialog has finished appearing
        c->click(c->item("renewFeedCancelButton"));
        QTRY_VERIFY(!c->item("renewFeedConfirmButton") || !c->item("renewFeedConfirmButton")->isVisible());
        QCOMPARE(c->controller->feedUrl(), first.toString());
        QCOMPARE(statusOf(first), 200);

        c->press("calendarFeedCreateButton");
        QTRY_VERIFY(c->item("renewFeedConfirmButton") && c->item("renewFeedConfirmButton")->isVisible());
        QTest::qWait(200);
        c->click(c->item("renewFeedConfirmButton"));
        // Both conditions are needed: the address might be empty for a moment during the renewal,
        // which would already differ from the first one.
        QTRY_VERIFY(c->controller->feedUrl() != first.toString() && !c->controller->feedUrl().isEmpty());
        const QUrl second(c->controller->feedUrl());
        QCOMPARE(c->lastToast(), QStringLiteral("Calendar link renewed. The old link no longer works."));
        QCOMPARE(statusOf(first), 404);
        QCOMPARE(statusOf(second), 200);

        // Closing the sheet forgets the secret; opening it again shows only that the feed is on.
        c->controller->toggleCalendar();
        QMetaObject::invokeMethod(c->view.rootObject(), "close");
        QTRY_VERIFY(!c->controller->shown());
        QVERIFY(c->controller->feedUrl().isEmpty());
        QVERIFY(c->open());
        c->press("calendarSectionHeader");
        // The new opening has to ask the server again. What comes back is that the feed is on, but
        // not its address, so there is nothing to copy.
        QTRY_VERIFY(c->controller->feedKnown());
        QVERIFY(c->controller->feedActive());
        QVERIFY(c->controller->feedUrl().isEmpty());
        QVERIFY(c->item("calendarFeedHiddenNote")->isVisible());
        QVERIFY(!c->item("calendarFeedCopyButton")->isEnabled());

        c->press("calendarFeedTurnOffButton");
        QTRY_VERIFY(!c->controller->feedActive());
        QCOMPARE(c->lastToast(), QStringLiteral("Calendar feed turned off"));
        QCOMPARE(c->controller->feedStatusText(), QStringLiteral("No calendar feed yet."));
        QCOMPARE(statusOf(second), 404);

        for (const QUrl& url : {first, second}) {
            const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"));
            // Shows that a real token was read from the address before the log is searched for it;
            // a missing query item would come back empty.
            QVERIFY(token.size() >= 40);
            for (const QString& line : std::as_const(g_logged))
                QVERIFY2(!line.contains(token), "a feed token was logged");
        }
    }

    // The section's line and button before and after the server has answered.
    void calendarFeedStatusTexts_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << false << QDateTime() << "No calendar feed yet.";
        QTest::newRow("on") << true << QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc())
                            << "Your calendar feed is on (link made Mar 5, 2026).";
        QTest::newRow("on, no date") << true << QDateTime() << "Your calendar feed is on.";
    }
    void calendarFeedStatusTexts()
    {
        QFETCH(bool, active);
        QFETCH(QDateTime, createdAt);
        QFETCH(QString, text);
        // Calls the static function directly, with no server or window. A row without a date holds
        // an invalid QDateTime, which is passed on as no value, so the text leaves out the part in
        // brackets.
        QCOMPARE(ProfileDrawerController::feedStatusFor(
                     active, createdAt.isValid() ? std::optional<QDateTime>(createdAt) : std::nullopt),
            text);
    }

    // A server that cannot be reached: the section says so and "Retry" asks again.
    void calendarFeedFailureShowsRetry()
    {
        // A server of its own, which goes away while the sheet is open.
        auto server = std::make_unique<test::ServerProcess>();
        // Held by pointer so that the test can end this process at a chosen moment without
        // touching the server shared by the other tests.
        QVERIFY(server->start({QStringLiteral("--seed-demo")}));
        const auto demo = test::demoAccountsOf(server->dataDir());
        ProfileClient c(server->baseUrl());
        QVERIFY(c.start(QStringLiteral("user"), demo.value(QStringLiteral("user")).password));
        QVERIFY(c.open());
        // Only after signing in and opening the sheet, both of which need the server. The
        // section's question then finds nobody to answer.
        server.reset();
        c.press("calendarSectionHeader");
        // A failed connection may take longer to be reported than the five seconds that
        // QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(!c.controller->feedError().isEmpty(), 20000);
        QVERIFY(c.controller->feedStatusText().startsWith(QStringLiteral("Could not check your calendar feed: ")));
        QTRY_VERIFY(c.item("calendarFeedRetry")->isVisible());
        // While it is unknown whether a feed exists, the button must not offer to make one.
        QVERIFY(!c.item("calendarFeedCreateButton")->isEnabled());
    }

    void calendarFeedScreenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Two sizes in two themes make four rows, each with its own file name, so no picture
        // overwrites another.
        for (const QSize size : {QSize(1280, 720), QSize(700, 720)}) {
            const QString suffix = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("dark") + suffix)) << true << size;
            QTest::newRow(qPrintable(QStringLiteral("light") + suffix)) << false << size;
        }
    }
    void calendarFeedScreenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        auto c = client("multi", dark);
        QVERIFY(c);
        c->view.resize(size);
        QVERIFY(c->open());
        c->press("calendarSectionHeader");
        QTRY_VERIFY(c->controller->feedKnown());
        c->press("calendarFeedCreateButton");
        QTRY_VERIFY(!c->controller->feedUrl().isEmpty());
        QVERIFY(c->fractionReaches(0.82));
        QTest::qWait(400); // the section finishes growing
        // Scrolls only once the section has its final height; any earlier, the target's position
        // and size would still be changing.
        c->reveal(c->item("calendarSection"));
        const QString name = QStringLiteral("profile-calendar-feed-%1-%2x%3")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(size.width())
                                 .arg(size.height());
        QVERIFY(test::saveScreenshot(c->view, test::screenshotPath(name), 100));
        // The rows share one account. If the feed stayed on, the button in the next row would ask
        // about renewing instead of making a link, and the wait for an address would run out.
        auto request = c->root.root()->apiService()->deleteCalendarFeed();
        test::await(std::move(request));
    }
};

// Supplies the program's entry point for this class. The moc include after it is needed because a
// Q_OBJECT class defined in a .cpp file has its generated code compiled in the same file.
NIMBREL_TEST_MAIN(TestProfileDrawer)
#include "tst_profile_drawer.moc"
