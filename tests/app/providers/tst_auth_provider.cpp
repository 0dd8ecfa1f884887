// The session holder against the real reference server and its demo accounts.

#include "await.h"
#include "demo_accounts.h"
#include "providers/auth_provider.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

using Account = test::DemoAccount;

// One client process's worth of session state, over a preference file that
// survives "restarts" (a new Session over the same folder).
struct Session {
    // Members are built in the order they are declared, and each later one takes pointers to
    // earlier ones, so that order must stay prefs, tokens, api, auth. Destruction runs backwards,
    // so no member outlives what it points to.
    explicit Session(const QString& dir, const QString& baseUrl)
        : prefs(QDir(dir).filePath(QStringLiteral("prefs.ini")))
        , tokens(nullptr, &prefs)
        , api(baseUrl, &tokens)
        , auth(&api, &tokens, nullptr)
    {
    }
    // Restoring a stored session runs in the background from construction on. This turns the event
    // loop until it has ended, or gives false after 15 seconds. Tests call it before anything
    // else, so that the start-up cannot mix with their own sign-in or be counted by their signal
    // spies.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !auth.isLoading(); }, 15000);
    }

    PreferenceStore prefs;
    TokenStorage tokens;
    ApiService api;
    AuthProvider auth;
};

} // namespace

class TestAuthProvider : public QObject {
    Q_OBJECT

private:
    // One server serves all the tests of this class, so sign-ins on it add up; the client side is
    // kept apart by a new temporary folder per test.
    test::ServerProcess m_server;
    QHash<QString, Account> m_accounts;

    // An unknown name gives a default Account, not an error, so a misspelt name would show up as a
    // refused sign-in.
    Account account(const char* name) const { return m_accounts.value(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The server has to be running with its demo data before the accounts can be read from its
        // data folder. If this fails, Qt Test skips the tests and the server's log is the message.
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        QVERIFY(m_accounts.contains(QStringLiteral("admin")));
    }

    void signInKeepsTheSessionAcrossRestarts()
    {
        // The folder is declared outside the inner block because both sessions use it. The block
        // ends the first session before the second one opens the same preference file.
        QTemporaryDir dir;
        {
            Session s(dir.path(), m_server.baseUrl().toString());
            QVERIFY(s.settled());
            QVERIFY(!s.auth.isAuthenticated());
            // The spy is made after settled(), so the one change it counts is the sign-in.
            QSignalSpy changed(&s.auth, &AuthProvider::changed);
            test::await(s.auth.login(account("admin").name, account("admin").password));
            QCOMPARE(changed.count(), 1);
            QVERIFY(s.auth.isAuthenticated());
            QCOMPARE(s.auth.user()->role, UserRole::ADMIN);
            const QString cookie = s.prefs.readString(TokenStorage::kSessionCookieKey).value_or(QString());
            QVERIFY(cookie.startsWith(QStringLiteral("auth_session=")));
            // "auth_session=" is 13 characters long, so mid(13) is the bare value: the token is
            // stored as the cookie without its name.
            QCOMPARE(s.prefs.readString(TokenStorage::kTokenKey).value_or(QString()), cookie.mid(13));
        }
        // A new start restores the user from the stored cookie.
        Session restarted(dir.path(), m_server.baseUrl().toString());
        QVERIFY(restarted.settled());
        QVERIFY(restarted.auth.isAuthenticated());
        QCOMPARE(restarted.auth.user()->email, QStringLiteral("admin"));
    }

    void wrongPasswordChangesNothing()
    {
        QTemporaryDir dir;
        Session s(dir.path(), m_server.baseUrl().toString());
        QVERIFY(s.settled());
        QSignalSpy changed(&s.auth, &AuthProvider::changed);
        // A wrong password is refused with the server's own words (not as a dead session).
        try {
            // login reports the refusal as an exception that await passes on, so the line after it
            // is reached when the password was accepted.
            test::await(s.auth.login(QStringLiteral("admin"), QStringLiteral("nope")));
            QFAIL("a wrong password was taken");
        } catch (const UnauthorizedException&) {
            QFAIL("a wrong password read as a dead session");
        } catch (const ApiException& e) {
            QCOMPARE(e.text(), QStringLiteral("The user name or password is incorrect."));
        }
        // A refused sign-in must neither notify the screens nor leave a token behind for the next
        // start.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!s.auth.isAuthenticated());
        QVERIFY(!s.prefs.readString(TokenStorage::kTokenKey));
    }

    void switchingRoles()
    {
        QTemporaryDir dir;
        Session s(dir.path(), m_server.baseUrl().toString());
        QVERIFY(s.settled());
        test::await(s.auth.login(account("multi").name, account("multi").password));
        // roles lists what the account may act as, while role is the one in use. Switching changes
        // the second.
        QCOMPARE(s.auth.user()->roles.size(), 3);
        test::await(s.auth.switchRole(UserRole::MANAGER));
        QCOMPARE(s.auth.user()->role, UserRole::MANAGER);

        // A second folder keeps this session from picking up the cookie stored by the first one.
        QTemporaryDir plainDir;
        Session plain(plainDir.path(), m_server.baseUrl().toString());
        QVERIFY(plain.settled());
        test::await(plain.auth.login(account("user").name, account("user").password));
        try {
            test::await(plain.auth.switchRole(UserRole::ADMIN));
            QFAIL("a role the account does not hold was granted");
        } catch (const ApiException& e) {
            // The wording is left open here; it just has to give the user something to read.
            QVERIFY(!e.text().isEmpty());
        }
        // The refused switch must leave the role in use as it was.
        QCOMPARE(plain.auth.user()->role, UserRole::USER);
    }

    void signOutForgetsTheSession()
    {
        QTemporaryDir dir;
        Session s(dir.path(), m_server.baseUrl().toString());
        QVERIFY(s.settled());
        test::await(s.auth.login(account("manager").name, account("manager").password));
        // Copied before signing out, because logout empties the cookie held by the api object.
        const QString cookie = *s.api.sessionCookie();
        QSignalSpy changed(&s.auth, &AuthProvider::changed);
        test::await(s.auth.logout());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!s.auth.isAuthenticated());
        QVERIFY(!s.api.sessionCookie());
        // The stored cookie may go a little after logout has finished, so this check is repeated
        // for a while instead of being made once.
        QTRY_VERIFY(!s.prefs.readString(TokenStorage::kSessionCookieKey));
        QVERIFY(!s.prefs.readString(TokenStorage::kTokenKey));
        // The old cookie no longer opens a session on the server.
        test::await(s.api.setSessionCookie(cookie));
        // Putting the old cookie back shows that the session was ended on the server too and not
        // just forgotten by the client.
        QVERIFY_THROWS_EXCEPTION(UnauthorizedException, test::await(s.api.get(QStringLiteral("/api/auth/me"))));
    }

    void newcomerMustChangeThePassword()
    {
        QTemporaryDir dir;
        Session s(dir.path(), m_server.baseUrl().toString());
        QVERIFY(s.settled());
        test::await(s.auth.login(account("newcomer").name, account("newcomer").password));
        QVERIFY(s.auth.user()->mustChangePassword);
        // Made after the sign-in, so the count starts at zero: clearing the flag makes it 1,
        // signing out makes it 2, and clearing again without a user leaves it at 2.
        QSignalSpy changed(&s.auth, &AuthProvider::changed);
        s.auth.clearMustChangePassword();
        QVERIFY(!s.auth.user()->mustChangePassword);
        QCOMPARE(changed.count(), 1);
        test::await(s.auth.logout());
        s.auth.clearMustChangePassword(); // no user: nothing happens
        QCOMPARE(changed.count(), 2);
    }

    // Server unreachable at start: signed out, the stored cookie deleted, the token kept.
    void serverDownAtStart()
    {
        QTemporaryDir dir;
        {
            // The store is closed at the end of this block, so the values are in the file before
            // the session reads it.
            PreferenceStore prefs(QDir(dir.path()).filePath(QStringLiteral("prefs.ini")));
            prefs.writeString(TokenStorage::kSessionCookieKey, QStringLiteral("auth_session=stale"));
            prefs.writeString(TokenStorage::kTokenKey, QStringLiteral("stale"));
        }
        Session s(dir.path(), QStringLiteral("http://127.0.0.1:9"));
        // Loading has to end even though the request fails; otherwise the app would wait at start
        // for good.
        QVERIFY(s.settled());
        QVERIFY(!s.auth.isAuthenticated());
        QTRY_VERIFY(!s.prefs.readString(TokenStorage::kSessionCookieKey));
        QCOMPARE(s.prefs.readString(TokenStorage::kTokenKey).value_or(QString()), QStringLiteral("stale"));
    }

    void updateUserReplacesTheRecord()
    {
        QTemporaryDir dir;
        Session s(dir.path(), m_server.baseUrl().toString());
        QVERIFY(s.settled());
        test::await(s.auth.login(account("user").name, account("user").password));
        // Starting from the full current record keeps the required fields in place, and a single
        // key is changed.
        QJsonObject json = s.auth.user()->toJson();
        json.insert(QStringLiteral("name"), QStringLiteral("Renamed"));
        QSignalSpy changed(&s.auth, &AuthProvider::changed);
        s.auth.updateUser(json);
        QCOMPARE(s.auth.user()->name, QStringLiteral("Renamed"));
        QCOMPARE(changed.count(), 1);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestAuthProvider)
#include "tst_auth_provider.moc"
