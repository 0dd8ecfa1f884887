// Drives the whole routed client (offscreen) through the sign-in flow against
// a running server, the way a person would: type the name and password, press
// "Login", land on the role's start page with its menu, set a password when the
// account must, sign out through the profile sheet. Prints what it saw and the
// time from pressing "Login" until the start page is drawn.
//
//   nimbrel-sign-in-flow [--server-url URL] [--accounts demo-accounts.json] [--rounds N]
//
// Without --accounts it reads the file the run command's server writes.
#include "await.h"
#include "components/layout/app_layout_controller.h"
#include "flow_tool.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_service.h"
#include "test_root.h"

#include <QtCore/QElapsedTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace nimbrel;

namespace {

using Account = test::DemoAccount;
using test::say;

QString pageObjectFor(const QString& location)
{
    if (location == QStringLiteral("/app/dashboard"))
        return QStringLiteral("dashboardScreen");
    if (location == QStringLiteral("/change-password"))
        return QStringLiteral("changePasswordScreen");
    return QStringLiteral("calendarScreen");
}

class Client {
public:
    explicit Client(const QString& server) { m_root = test::showRoutedApp(m_view, server); }

    MyApp* app() const { return m_root->root(); }
    QString location() const { return app()->router()->location(); }
    QQuickItem* item(const QString& name) const { return m_pages.item(name); }
    bool click(const QString& name) { return m_pages.click(name); }
    bool type(const QString& field, const QString& text) { return m_pages.type(field, text); }

    bool waitFor(const QString& name, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return item(name) != nullptr && m_pages.settled(); }, ms);
    }

    // Presses "Login" and measures until the page the user was sent to is on
    // screen and a frame with it was drawn.
    double signIn(const Account& account)
    {
        if (!waitFor(QStringLiteral("loginButton")) || !type(QStringLiteral("usernameField"), account.name)
            || !type(QStringLiteral("passwordField"), account.password))
            return -1;
        bool drawn = false;
        bool pageSeen = false;
        const auto connection = QObject::connect(&m_view, &QQuickWindow::frameSwapped, &m_view, [&] {
            if (pageSeen)
                drawn = true;
        });
        QElapsedTimer timer;
        timer.start();
        click(QStringLiteral("loginButton"));
        const bool ok = QTest::qWaitFor(
            [&] {
                if (!pageSeen && location() != QStringLiteral("/login") && item(pageObjectFor(location())))
                    pageSeen = true;
                return drawn;
            },
            30000);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        return ok ? ms : -1;
    }

    QStringList menu() const
    {
        QStringList labels;
        auto* controller = m_view.rootObject()->findChild<AppLayoutController*>();
        if (controller) {
            for (const QVariant& v : controller->menu())
                labels << v.toMap().value(QStringLiteral("label")).toString();
        }
        return labels;
    }

    bool signOut()
    {
        if (!click(QStringLiteral("userChip"))
            || !QTest::qWaitFor([&] { return item(QStringLiteral("logoutArea")); }, 5000))
            return false;
        QTest::qWait(400); // the sheet rises
        // The sign-out row is the last one: scroll the sheet's content to it, as a person would.
        if (QQuickItem* scroller = item(QStringLiteral("profileScroller"))) {
            const double end = scroller->property("contentHeight").toDouble() - scroller->height();
            if (end > 0)
                scroller->setProperty("contentY", end);
            QTest::qWait(100);
        }
        if (!click(QStringLiteral("logoutArea"))
            || !QTest::qWaitFor([&] { return item(QStringLiteral("logoutConfirmButton")); }, 5000))
            return false;
        QTest::qWait(200);
        click(QStringLiteral("logoutConfirmButton"));
        return QTest::qWaitFor(
            [&] { return location() == QStringLiteral("/login") && item(QStringLiteral("loginScreen")); }, 10000);
    }

private:
    std::unique_ptr<test::TestRoot> m_root;
    QQuickView m_view;
    test::PageDriver m_pages {&m_view};
};

// Puts the account back to "must set a password" with the initial password, as an administrator.
bool resetAccount(const QString& server, const Account& admin, const QString& userId)
{
    test::TestRoot root(test::TestRoot::Options {std::nullopt, 0, {QStringLiteral("--server-url"), server}});
    AuthProvider* auth = root.root()->authProvider();
    if (!QTest::qWaitFor([&] { return !auth->isLoading(); }, 10000))
        return false;
    try {
        test::await(auth->login(admin.name, admin.password));
        test::await(root.root()->apiService()->patch(
            QStringLiteral("/api/auth/users/") + userId + QStringLiteral("/password"), {}));
        test::await(auth->logout());
        return true;
    } catch (const std::exception& e) {
        say(QStringLiteral("  reset failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    test::FlowTool tool(argc, argv, QStringLiteral("Timed sign-ins of the user account."), 10);
    if (!tool.start())
        return 2;
    const QString& server = tool.server;
    const QHash<QString, Account>& accounts = tool.accounts;

    int failures = 0;
    const QStringList order {QStringLiteral("admin"), QStringLiteral("manager"), QStringLiteral("user"),
        QStringLiteral("multi"), QStringLiteral("newcomer")};
    for (const QString& name : order) {
        if (!accounts.contains(name))
            continue;
        Client client(server);
        const bool newcomer = name == QStringLiteral("newcomer");
        // The landing page shows while the session check runs, then the guard sends the user to /login.
        if (!client.waitFor(QStringLiteral("loginScreen"))) {
            say(name + QStringLiteral(": the login page did not appear"));
            ++failures;
            continue;
        }
        const QString expected = newcomer ? QStringLiteral("/change-password") : QString();
        const double ms = client.signIn(accounts.value(name));
        // The start page depends on the role: look where the guard put the user.
        const auto user = client.app()->authProvider()->user();
        const QString start
            = user && user->mustChangePassword ? QStringLiteral("/change-password") : AppRouter::startPage(user);
        client.waitFor(pageObjectFor(start));
        say(QStringLiteral("%1 (%2): signed in, at %3, menu [%4]%5")
                .arg(name, user ? user->roleName() : QStringLiteral("?"), client.location(),
                    client.menu().join(QStringLiteral(", ")),
                    ms >= 0 ? QStringLiteral(", %1 ms from pressing Login").arg(ms, 0, 'f', 1) : QString()));
        bool ok = user && client.location() == start;
        if (newcomer) {
            ok = ok && client.location() == expected;
            const QString fresh = QStringLiteral("Fresh#Start2026");
            client.type(QStringLiteral("newPasswordField"), fresh);
            client.type(QStringLiteral("confirmPasswordField"), fresh);
            client.click(QStringLiteral("setPasswordButton"));
            const QString after = AppRouter::startPage(user);
            ok = ok && client.waitFor(pageObjectFor(after)) && client.location() == after;
            say(QStringLiteral("%1: password set, now at %2, menu [%3]")
                    .arg(name, client.location(), client.menu().join(QStringLiteral(", "))));
        }
        const bool out = client.signOut();
        say(QStringLiteral("%1: signed out through the profile sheet: %2")
                .arg(name, out ? QStringLiteral("at /login") : QStringLiteral("FAILED")));
        ok = ok && out;
        if (newcomer && user && accounts.contains(QStringLiteral("admin"))) {
            const bool reset = resetAccount(server, accounts.value(QStringLiteral("admin")), user->id);
            say(QStringLiteral("%1: reset to the initial password by admin: %2")
                    .arg(name, reset ? QStringLiteral("yes") : QStringLiteral("no")));
        }
        if (!ok)
            ++failures;
    }

    const int rounds = tool.rounds();
    if (rounds > 0 && accounts.contains(QStringLiteral("user"))) {
        QList<double> times;
        Client client(server);
        client.waitFor(QStringLiteral("loginScreen"));
        for (int i = 0; i < rounds; ++i) {
            const double ms = client.signIn(accounts.value(QStringLiteral("user")));
            if (ms >= 0)
                times << ms;
            test::await(client.app()->authProvider()->logout());
            client.waitFor(QStringLiteral("loginScreen"));
            QTest::qWait(900); // the login page's opening animation
        }
        std::sort(times.begin(), times.end());
        if (!times.isEmpty())
            say(QStringLiteral(
                "pressing Login -> start page drawn (user, %1 rounds): median %2 ms, min %3 ms, max %4 ms")
                    .arg(times.size())
                    .arg(times.at(times.size() / 2), 0, 'f', 1)
                    .arg(times.first(), 0, 'f', 1)
                    .arg(times.last(), 0, 'f', 1));
    }
    say(failures ? QStringLiteral("flow: %1 account(s) failed").arg(failures)
                 : QStringLiteral("flow: all accounts passed"));
    return failures ? 1 : 0;
}
