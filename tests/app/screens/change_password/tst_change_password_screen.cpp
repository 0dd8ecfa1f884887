// The change-password page drawn offscreen against the real server: the live
// requirement list, the validators, the eye buttons, exactly one request per
// press, where the user lands afterwards, server refusals, and "Log out".
// Each case signs in a fresh account that still has the initial password.

#include "auth_screen_client.h"
#include "await.h"
#include "demo_accounts.h"
#include "providers/auth_provider.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Accounts made by createAccount() are expected to have this password, although the creation
// request does not send one: the server assigns it. If the two ever differ, the sign-in in
// signedInNewcomer() is refused and no case gets as far as the page.
const QString kInitialPassword = QStringLiteral("Lumo@507");

} // namespace

// One server process serves the whole class, while each case makes its own account, because a
// successful change uses up the initial password. The server's log keeps growing from case to
// case, so requests are compared with a count taken earlier in the same case, not with zero.
class TestChangePasswordScreen : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    QString m_adminPassword;
    QTemporaryDir m_home;
    // Gives each account its own nickname and is not reset between cases, because the accounts of
    // earlier cases are still on the server.
    int m_accounts = 0;

    QString serverUrl() const { return m_server.baseUrl().toString(); }
    // The clients of all cases use this one path, so signedInNewcomer() has to delete the file
    // before it builds the next client.
    QString prefsFile() const { return m_home.filePath(QStringLiteral("prefs.ini")); }
    // Counts the request lines in the server's log. The blank at the end closes the path, so a
    // longer path with the same beginning is not counted.
    int changeRequests() const { return int(m_server.log().count("POST /api/auth/me/change-password ")); }

    // A new account with the initial password, made by the administrator.
    QString createAccount(const QString& role)
    {
        // The administrator signs in with a preference file of its own. In prefs.ini the
        // administrator's session could be picked up by the client under test.
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("admin.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(serverUrl(), &tokens);
        // This has to come first: the creation request below goes through the same ApiService and
        // relies on the session that this sign-in leaves behind. await() blocks until the answer
        // is there, so the two requests cannot overlap.
        test::await(api.post(QStringLiteral("/api/auth/login"),
            QJsonObject {
                {QStringLiteral("email"), QStringLiteral("admin")}, {QStringLiteral("password"), m_adminPassword}}));
        // The counter is raised before use, so the first account is newcomer.1 and the second
        // newcomer.2.
        const QString name = QStringLiteral("newcomer.%1").arg(++m_accounts);
        test::await(api.post(QStringLiteral("/api/auth/users"),
            QJsonObject {{QStringLiteral("name"), QStringLiteral("New Comer")}, {QStringLiteral("nickname"), name},
                {QStringLiteral("role"), role}}));
        return name;
    }

    // A client signed in as a fresh account, held on the change-password page.
    std::unique_ptr<test::AuthScreenClient> signedInNewcomer(
        const QString& role = QStringLiteral("USER"), QStringList extraArguments = {})
    {
        const QString name = createAccount(role);
        // Must happen before the client is built. A session left in the file by the previous case
        // could be restored, and the client would then not stop at /login, which the wait below
        // requires. A null result means that a page was not reached, so callers check the pointer
        // first.
        QFile::remove(prefsFile());
        auto client = std::make_unique<test::AuthScreenClient>(serverUrl(), prefsFile(), nullptr, extraArguments);
        if (!client->loaded() || !client->waitForPage(QStringLiteral("/login"), QStringLiteral("loginScreen")))
            return nullptr;
        // Signs in through the provider, so these cases do not depend on the login form. The move
        // to /change-password is the client's own reaction to the account, and the next wait
        // checks it.
        test::await(client->root()->authProvider()->login(name, kInitialPassword));
        if (!client->waitForPage(QStringLiteral("/change-password"), QStringLiteral("changePasswordScreen")))
            return nullptr;
        // Only the client is returned, so the nickname travels with its root object.
        // setsThePasswordOnce() reads it back to sign in by hand.
        client->root()->setProperty("testAccount", name);
        return client;
    }

    // Works only while the change-password page is shown, as it is after signedInNewcomer(). The
    // controller is found below the screen item, so cases fetch it before they leave the page.
    QObject* controllerOf(test::AuthScreenClient& client)
    {
        return client.item(QStringLiteral("changePasswordScreen"))
            ->findChild<QObject*>(QStringLiteral("changePasswordController"));
    }
    QString shownText(test::AuthScreenClient& client, const char* name)
    {
        // A missing item and an item without text both give an empty string, so a row can expect
        // "no message" without caring whether the item exists.
        QQuickItem* item = client.item(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(NIMBREL_SCREENSHOT_DIR)));
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        // Read from the server's data directory, so it has to follow the start with --seed-demo.
        // createAccount() cannot sign in as administrator without it.
        m_adminPassword = test::demoPassword(m_server.dataDir(), QStringLiteral("admin"));
        QVERIFY(!m_adminPassword.isEmpty());
    }

    // The rows follow every keystroke: grey circles before anything is typed,
    // then a green check or a red cross each.
    void requirementListFollowsTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("screenshot");
        // The five states stand in the order of the rows on the page: length, uppercase,
        // lowercase, number, special character.
        const QString p = QStringLiteral("pending"), m = QStringLiteral("met"), u = QStringLiteral("unmet");
        QTest::newRow("nothing typed") << QString() << QStringList {p, p, p, p, p} << QString();
        // "abc1" has four characters, no capital and no special character, which leaves rows 0, 1
        // and 4 unmet. The letters and the digit meet rows 2 and 3.
        QTest::newRow("half met") << "abc1" << QStringList {u, u, m, m, u} << "change-password-half-met";
        QTest::newRow("no special character") << "Abcdefg1" << QStringList {m, m, m, m, u} << QString();
        QTest::newRow("underscore is not special") << "Abcdef_1" << QStringList {m, m, m, m, u} << QString();
        QTest::newRow("all met") << "Abcdef!1" << QStringList {m, m, m, m, m} << QString();
        // Eight characters, so the length is met, and "!" is the special character. The three
        // accented capitals still leave the uppercase row unmet.
        QTest::newRow("accented capitals do not count") << "ÉÀÜ!abc1" << QStringList {m, u, m, m, m} << QString();
    }
    void requirementListFollowsTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, states);
        QFETCH(QString, screenshot);
        auto client = signedInNewcomer();
        QVERIFY(client);
        client->type(QStringLiteral("newPasswordField"), typed);
        const QStringList texts {QStringLiteral("At least 8 characters"), QStringLiteral("One uppercase letter"),
            QStringLiteral("One lowercase letter"), QStringLiteral("One number"),
            QStringLiteral("One special character")};
        // Keyed by the state's name, so the expected tint follows from the expected state and
        // needs no column of its own.
        const QHash<QString, QColor> colours {{QStringLiteral("pending"), QColor(QStringLiteral("#6B7280"))},
            {QStringLiteral("met"), QColor(QStringLiteral("#22C55E"))},
            {QStringLiteral("unmet"), QColor(QStringLiteral("#EF4444"))}};
        for (int i = 0; i < 5; ++i) {
            QQuickItem* row = client->item(QStringLiteral("requirement%1").arg(i));
            QVERIFY(row);
            QCOMPARE(row->property("reqState").toString(), states[i]);
            QCOMPARE(row->property("tint").value<QColor>(), colours.value(states[i]));
            // The label is taken as the second child item of the row. Putting another item in
            // front of it in the QML breaks this check even if the page looks the same.
            QCOMPARE(row->childItems().value(1)->property("text").toString(), texts[i]);
        }
        if (!screenshot.isEmpty())
            QVERIFY(test::saveScreenshot(client->view(), test::screenshotPath(screenshot)));
    }

    // The validators answer on press only; nothing is sent while one does.
    void validatorsAnswerOnPress_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("newError");
        QTest::addColumn<QString>("confirmError");
        QTest::newRow("empty") << QString() << QString() << "Password is required"
                               << "Please confirm your password";
        // Only the special character is absent. The confirmation equals the password, so its own
        // validator has nothing to say: the two fields are judged separately.
        QTest::newRow("four of five") << "Abcdefg1"
                                      << "Abcdefg1"
                                      << "Password does not meet all requirements" << QString();
        // The password meets all five requirements and the two texts differ only in the last
        // digit, so the message belongs to the confirmation alone.
        QTest::newRow("mismatch") << "Abcdef!1"
                                  << "Abcdef!2" << QString() << "Passwords do not match";
    }
    void validatorsAnswerOnPress()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, newError);
        QFETCH(QString, confirmError);
        auto client = signedInNewcomer();
        QVERIFY(client);
        // Connected before anything is typed, so even a brief change of isSubmitting is counted.
        // The old SIGNAL() form is needed because the controller is known here only as a QObject.
        QSignalSpy submitting(controllerOf(*client), SIGNAL(isSubmittingChanged()));
        const int before = changeRequests();
        client->type(QStringLiteral("newPasswordField"), newPassword);
        client->type(QStringLiteral("confirmPasswordField"), confirmation);
        QVERIFY(shownText(*client, "newPasswordError").isEmpty());
        client->click(QStringLiteral("setPasswordButton"));
        QCOMPARE(shownText(*client, "newPasswordError"), newError);
        QCOMPARE(shownText(*client, "confirmPasswordError"), confirmError);
        QCOMPARE(submitting.count(), 0);
        QCOMPARE(client->location(), QStringLiteral("/change-password"));
        // Logging out afterwards is the next request the server sees for this page.
        client->click(QStringLiteral("logoutButton"));
        QTRY_COMPARE_WITH_TIMEOUT(client->location(), QStringLiteral("/login"), 15000);
        QCOMPARE(changeRequests(), before);
    }

    void eyeButtonsShowAndHide()
    {
        auto client = signedInNewcomer();
        QVERIFY(client);
        QQuickItem* newField = client->item(QStringLiteral("newPasswordField"));
        QQuickItem* confirmField = client->item(QStringLiteral("confirmPasswordField"));
        const int hidden = 2; // TextInput.Password
        const int visible = 0; // TextInput.Normal
        QCOMPARE(newField->property("echoMode").toInt(), hidden);
        QCOMPARE(confirmField->property("echoMode").toInt(), hidden);
        // Both fields are checked after this click, so a switch shared by the two would be
        // noticed. The next two clicks swap the roles: the new password is hidden again while the
        // confirmation is readable.
        client->click(QStringLiteral("newPasswordEye"));
        QCOMPARE(newField->property("echoMode").toInt(), visible);
        QCOMPARE(confirmField->property("echoMode").toInt(), hidden);
        client->click(QStringLiteral("confirmPasswordEye"));
        client->click(QStringLiteral("newPasswordEye"));
        QCOMPARE(newField->property("echoMode").toInt(), hidden);
        QCOMPARE(confirmField->property("echoMode").toInt(), visible);
    }

    // One request for a double press; then the start page, and the page is no longer reachable.
    void setsThePasswordOnce_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("startPage");
        QTest::newRow("USER") << "USER"
                              << "/app/schedule";
        QTest::newRow("ADMIN") << "ADMIN"
                               << "/app/dashboard";
    }
    void setsThePasswordOnce()
    {
        QFETCH(QString, role);
        QFETCH(QString, startPage);
        auto client = signedInNewcomer(role);
        QVERIFY(client);
        const QString name = client->root()->property("testAccount").toString();
        QObject* controller = controllerOf(*client);
        // Taken after the sign-in and before the press, so the difference at the end belongs to
        // this case alone.
        const int before = changeRequests();
        const QString password = QStringLiteral("Fresh#Start9");
        client->type(QStringLiteral("newPasswordField"), password);
        client->type(QStringLiteral("confirmPasswordField"), password);
        client->click(QStringLiteral("setPasswordButton"));
        // Checked without waiting: the controller has to be busy as soon as the press returns, or
        // a second press could slip in before the fields and buttons are disabled.
        QVERIFY(controller->property("isSubmitting").toBool());
        QVERIFY(!client->item(QStringLiteral("newPasswordField"))->isEnabled());
        QVERIFY(!client->item(QStringLiteral("logoutButton"))->isEnabled());
        client->click(QStringLiteral("setPasswordButton"));
        // Calls the method by name and so goes around the button's enabled state. This way
        // submit() itself has to refuse while a request is running.
        QMetaObject::invokeMethod(controller, "submit"); // even past the disabled button

        QTRY_COMPARE_WITH_TIMEOUT(client->location(), startPage, 15000);
        ToastNotification* toasts = ToastNotification::forRoot(client->root());
        QVERIFY(toasts->count() >= 1);
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Password set successfully"));
        QCOMPARE(toasts->typeAt(0), ToastType::Success);
        // The client's own copy of the user must lose the flag as well, not only the server's
        // record.
        QVERIFY(!client->root()->authProvider()->user()->mustChangePassword);
        // Waits because the figure comes from the log of another process. Two presses and one
        // direct call may add only one request.
        QTRY_COMPARE(changeRequests(), before + 1);

        client->router()->navigate(QStringLiteral("/change-password"));
        QCOMPARE(client->location(), startPage);

        // The server took the new password, and the initial one no longer works.
        QTemporaryDir dir;
        // A separate storage again, so these sign-ins leave the session of the client under test
        // alone.
        PreferenceStore prefs(dir.filePath(QStringLiteral("check.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(serverUrl(), &tokens);
        QVERIFY_THROWS_EXCEPTION(ApiException,
            test::await(api.post(QStringLiteral("/api/auth/login"),
                QJsonObject {{QStringLiteral("email"), name}, {QStringLiteral("password"), kInitialPassword}})));
        const QJsonObject answer = test::await(api.post(QStringLiteral("/api/auth/login"),
            QJsonObject {{QStringLiteral("email"), name}, {QStringLiteral("password"), password}}));
        QCOMPARE(answer.value(QStringLiteral("user")).toObject().value(QStringLiteral("mustChangePassword")).toBool(),
            false);
        // Counted once more after two further sign-ins, so a second change request that arrived
        // late would still be found.
        QCOMPARE(changeRequests(), before + 1);
    }

    // A refusal by the server: its message in an error toast, the page and the texts stay.
    void serverRefusalIsShown()
    {
        // This client believes in another initial password than the server.
        auto client = signedInNewcomer(
            QStringLiteral("USER"), {QStringLiteral("--initial-password"), QStringLiteral("Not@TheServers1")});
        // The sign-in still succeeds, because signedInNewcomer() uses kInitialPassword for it. The
        // other value matters only when the page sends its change request.
        QVERIFY(client);
        QObject* controller = controllerOf(*client);
        const QString password = QStringLiteral("Fresh#Start9");
        client->type(QStringLiteral("newPasswordField"), password);
        client->type(QStringLiteral("confirmPasswordField"), password);
        client->click(QStringLiteral("setPasswordButton"));
        // Waits for the end of the submission, since a refusal leaves the location unchanged and
        // gives nothing else to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->property("isSubmitting").toBool(), 15000);
        ToastNotification* toasts = ToastNotification::forRoot(client->root());
        QCOMPARE(toasts->count(), 1);
        QCOMPARE(toasts->typeAt(0), ToastType::Error);
        // The server's exact wording is left open here: the message must only have some text and
        // not be the one for success.
        QVERIFY(!toasts->messageAt(0).isEmpty());
        QVERIFY(toasts->messageAt(0) != QStringLiteral("Password set successfully"));
        QCOMPARE(client->location(), QStringLiteral("/change-password"));
        QCOMPARE(client->item(QStringLiteral("newPasswordField"))->property("text").toString(), password);
        QCOMPARE(client->item(QStringLiteral("confirmPasswordField"))->property("text").toString(), password);
        QVERIFY(client->root()->authProvider()->user()->mustChangePassword);
    }

    void logOutEndsAtLogin()
    {
        auto client = signedInNewcomer();
        QVERIFY(client);
        PreferenceStore prefs(prefsFile());
        // Both entries must exist before logging out, otherwise their absence at the end would
        // prove nothing.
        QVERIFY(prefs.readString(TokenStorage::kSessionCookieKey));
        QVERIFY(prefs.readString(TokenStorage::kTokenKey));
        client->click(QStringLiteral("logoutButton"));
        QTRY_COMPARE_WITH_TIMEOUT(client->location(), QStringLiteral("/login"), 15000);
        QVERIFY(client->waitForPage(QStringLiteral("/login"), QStringLiteral("loginScreen")));
        QVERIFY(!client->root()->authProvider()->isAuthenticated());
        // The macro evaluates its expression again on each try, so every try reads through a new
        // PreferenceStore. The token below is checked without waiting and therefore has to be gone
        // by the time the cookie is.
        QTRY_VERIFY(!PreferenceStore(prefsFile()).readString(TokenStorage::kSessionCookieKey));
        QVERIFY(!PreferenceStore(prefsFile()).readString(TokenStorage::kTokenKey));
    }
};

// The include after this line is needed because a Q_OBJECT class declared in a .cpp file has its
// generated code in the .moc file of the same name.
NIMBREL_TEST_MAIN(TestChangePasswordScreen)
#include "tst_change_password_screen.moc"
