// The sign-in page drawn offscreen against the real server and its demo
// accounts, with the real secret service (private keyring) and a scripted
// local authentication (no reader on the test machines): the form's
// validators, what is sent, the toasts, where each account lands, and the
// biometric path.

#include "auth_screen_client.h"
#include "await.h"
#include "demo_accounts.h"
#include "platform/common/keychain_secure_store.h"
#include "providers/auth_provider.h"
#include "screenshot.h"
#include "scripted_local_authentication.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/biometric_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;
using Answer = platform::LocalAuthentication::Answer;
using Result = platform::LocalAuthentication::Result;
using Status = platform::SecureStore::Result::Status;

namespace {

// The Accessible.name an item was given in QML (its attached object's "name").
QString accessibleName(QObject* item)
{
    // The attached type has no public header, so it is recognised by its class name. That name is
    // internal to Qt Quick: if it changes, this returns an empty string and the check of the
    // prompt's name in biometricSignIn() fails.
    const auto children = item->children();
    for (QObject* child : children) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    }
    return {};
}

// The facilities of one machine: the real secure store and a scripted reader.
struct Machine {
    Machine(Answer biometrics, Result outcome)
    {
        auto scripted = std::make_unique<test::ScriptedLocalAuthentication>();
        scripted->biometrics = biometrics;
        scripted->outcome = outcome;
        // Taken before the move below empties the unique_ptr. The registry owns the object
        // afterwards, so this pointer is good for as long as the Machine lives.
        localAuth = scripted.get();
        registry.add(std::make_unique<host::KeychainSecureStore>());
        registry.add(std::move(scripted));
    }
    platform::PlatformRegistry registry;
    // Lets a case adjust the reader before the client starts and count its prompts afterwards. It
    // does not own the reader.
    test::ScriptedLocalAuthentication* localAuth = nullptr;
};

// Reads the secret service directly, not through the client. Any status other than Ok gives
// nullopt, so an entry that does not exist and a service that cannot be reached look the same to
// the caller.
std::optional<QString> secureEntry(const QString& key)
{
    host::KeychainSecureStore store;
    const auto r = test::await(store.read(key));
    return r.status == Status::Ok ? std::optional<QString>(r.value) : std::nullopt;
}

} // namespace

// All cases share one server, one preference path and one keyring. init() clears what a client
// could have left on the machine, while the accounts stay on the server. Cases that change a
// password therefore make their own account and leave the demo accounts as they are.
class TestLoginScreen : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_demo;
    QTemporaryDir m_home;
    // Makes the nicknames unique, and also supplies the number in the password of
    // rememberedForTheNextOpening().
    int m_accounts = 0;
    // False when there is a bus but no secret service on it. The cases then either expect that
    // nothing is remembered or skip themselves.
    bool m_keyring = false;

    QString passwordOf(const QString& account) const { return m_demo.value(account).password; }
    QString serverUrl() const { return m_server.baseUrl().toString(); }
    QString prefsFile() const { return m_home.filePath(QStringLiteral("prefs.ini")); }
    // Counts every sign-in the server logged, refused ones and the administrator's included, so
    // the figure to compare with is taken after a case has done its own preparations.
    int loginRequests() const { return int(m_server.log().count("POST /api/auth/login ")); }

    // A new USER account with the initial password, made by the administrator.
    QString createAccount()
    {
        // Keeps the administrator's session out of prefs.ini, which the client under test reads.
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("admin.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(serverUrl(), &tokens);
        // Comes first because the creation request below is sent through the same ApiService and
        // relies on the session of this sign-in.
        test::await(api.post(QStringLiteral("/api/auth/login"),
            QJsonObject {{QStringLiteral("email"), QStringLiteral("admin")},
                {QStringLiteral("password"), passwordOf(QStringLiteral("admin"))}}));
        const QString name = QStringLiteral("login.test%1").arg(++m_accounts);
        test::await(api.post(QStringLiteral("/api/auth/users"),
            QJsonObject {{QStringLiteral("name"), QStringLiteral("Login Test")}, {QStringLiteral("nickname"), name},
                {QStringLiteral("role"), QStringLiteral("USER")}}));
        return name;
    }

    // The sign-in page of a freshly started client.
    std::unique_ptr<test::AuthScreenClient> open(const Machine& machine)
    {
        // The client is given the address of the registry, not a registry of its own, so the
        // Machine has to outlive it. The cases declare the Machine before the client, and so it is
        // destroyed after it.
        auto client = std::make_unique<test::AuthScreenClient>(serverUrl(), prefsFile(), &machine.registry);
        if (!client->loaded() || !client->waitForPage(QStringLiteral("/login"), QStringLiteral("loginScreen")))
            return nullptr;
        QObject* controller
            = client->item(QStringLiteral("loginScreen"))->findChild<QObject*>(QStringLiteral("loginController"));
        // Whether biometrics can be offered is found out only after the page appears. Without this
        // wait, a check that the biometric button is absent could pass merely because the answer
        // had not come yet. The result is null if it takes longer than five seconds.
        if (!controller || !QTest::qWaitFor([&] { return controller->property("biometricChecked").toBool(); }, 5000))
            return nullptr;
        return client;
    }
    QObject* controllerOf(test::AuthScreenClient& client)
    {
        return client.item(QStringLiteral("loginScreen"))->findChild<QObject*>(QStringLiteral("loginController"));
    }
    QString toastText(test::AuthScreenClient& client)
    {
        ToastNotification* toasts = ToastNotification::forRoot(client.root());
        // Gives the first toast, or an empty string when there is none, so a case can compare with
        // an empty text to say that no toast was shown.
        return toasts->count() ? toasts->messageAt(0) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Decided before anything touches the bus: without a running secret
        // service the bus may start gnome-keyring on demand, with no usable collection.
        m_keyring = QDBusConnection::sessionBus().isConnected()
            && QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"));
        // A skip in initTestCase() skips every case of the class, so none of them runs without a
        // bus.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a private bus (scripts/with-session-bus [--keyring])");
        QVERIFY(QDir().mkpath(QStringLiteral(NIMBREL_SCREENSHOT_DIR)));
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        m_demo = test::demoAccountsOf(m_server.dataDir());
        // The rows for an account that must change its password depend on this one.
        QVERIFY(m_demo.contains(QStringLiteral("newcomer")));
    }

    // Every case starts on a machine that never signed in.
    void init()
    {
        host::KeychainSecureStore store;
        // Covers the remembered name and password as well as the session. A leftover pair could
        // bring up the biometric button, and a leftover session could take the client past /login,
        // where open() expects it.
        for (const QString& key : {BiometricService::kNicknameKey, BiometricService::kPasswordKey,
                 TokenStorage::kSessionCookieKey, TokenStorage::kTokenKey})
            test::await(store.remove(key));
        // The second half of the cleanup: the keyring and this file are separate places, and
        // clearing one leaves the other as it was.
        QFile::remove(prefsFile());
    }

    void drawn()
    {
        Machine machine(Answer::no(), Result::notConfirmed());
        auto client = open(machine);
        QVERIFY(client);
        QVERIFY(test::saveScreenshot(client->view(), test::screenshotPath(QStringLiteral("login-page"))));
        // Its own dark look whatever the theme: black page, the card's colour, no biometric button yet.
        const QImage image = test::grabAfterFrame(client->view()).convertToFormat(QImage::Format_RGB32);
        // A point near the corner of the window, outside the card, so it shows the page's own
        // background.
        QCOMPARE(QColor(image.pixel(4, 4)), QColor(QStringLiteral("#000000")));
        QQuickItem* card = client->item(QStringLiteral("loginCard"));
        QVERIFY(card);
        // Eight units in from the card's left and bottom edges. For a card 300 high this is (8,
        // 292) in its own coordinates, which mapToScene() turns into a position in the window.
        // Using it as a pixel position assumes that one unit is one pixel.
        const QPointF inside = card->mapToScene(QPointF(8, card->height() - 8));
        QCOMPARE(QColor(image.pixel(inside.toPoint())), QColor(QStringLiteral("#18181B")));
        // An upper limit only: the card may be narrower.
        QVERIFY(card->width() <= 448);
        QCOMPARE(client->item(QStringLiteral("loginLogo"))->height(), 24.0);
        // Says something only because open() has already waited for the answer about biometrics.
        QVERIFY(!client->item(QStringLiteral("biometricButton")));
    }

    // The form answers only when "Login" is pressed, and then nothing is sent.
    void formRefusesBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty") << QString() << QString() << "Username is required"
                                    << "Password is required";
        // One character short of the limit, with a name given, so only the password gets a
        // message.
        QTest::newRow("seven characters") << "user"
                                          << "1234567" << QString() << "Password must be at least 8 characters";
        // Eight digits are enough here. The sign-in form looks at the length and does not ask for
        // capitals or special characters, unlike the page that sets a new password.
        QTest::newRow("no name") << QString() << "12345678"
                                 << "Username is required" << QString();
    }
    void formRefusesBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, nameError);
        QFETCH(QString, passwordError);
        Machine machine(Answer::no(), Result::notConfirmed());
        auto client = open(machine);
        QVERIFY(client);
        QObject* controller = controllerOf(*client);
        const int before = loginRequests();
        // Connected before typing, so the later count of zero covers the press as well as the
        // typing before it.
        QSignalSpy submitting(controller, SIGNAL(isSubmittingChanged()));

        client->type(QStringLiteral("usernameField"), name);
        client->type(QStringLiteral("passwordField"), password);
        // Nothing is said while typing.
        QVERIFY(!client->item(QStringLiteral("usernameError")));
        // While there is no message the item does not exist at all, so its absence is checked and
        // not an empty text.
        QVERIFY(!client->item(QStringLiteral("passwordError")));

        client->click(QStringLiteral("loginButton"));
        // Treats a missing item as an empty text, so the rows can use QString() for "no message".
        const auto shown = [&](const char* item) {
            QQuickItem* text = client->item(QString::fromLatin1(item));
            return text ? text->property("text").toString() : QString();
        };
        QCOMPARE(shown("usernameError"), nameError);
        QCOMPARE(shown("passwordError"), passwordError);
        QCOMPARE(submitting.count(), 0);
        QCOMPARE(client->location(), QStringLiteral("/login"));
        // Only the first row has both texts empty, so the screenshot is taken once and shows both
        // messages.
        if (name.isEmpty() && password.isEmpty())
            QVERIFY(test::saveScreenshot(
                client->view(), test::screenshotPath(QStringLiteral("login-page-field-messages"))));

        // A correct press afterwards is the only sign-in the server sees.
        client->type(QStringLiteral("usernameField"), QStringLiteral("user"));
        // The new text has to replace the old one. In the row "seven characters" the fields
        // already hold "user" and "1234567", and text added to them would not sign in.
        client->type(QStringLiteral("passwordField"), passwordOf(QStringLiteral("user")));
        client->click(QStringLiteral("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(client->location(), QStringLiteral("/app/schedule"), 15000);
        // One request more than before: had the refused press sent anything, the difference would
        // be two. It waits because the log belongs to another process.
        QTRY_COMPARE(loginRequests(), before + 1);
    }

    void wrongPasswordShowsTheRefusal()
    {
        // Biometrics are available here on purpose: only on such a machine could the pair be
        // remembered, so the last two checks show that a refused sign-in stores nothing.
        Machine machine(Answer::yes(), Result::notConfirmed());
        auto client = open(machine);
        QVERIFY(client);
        QObject* controller = controllerOf(*client);
        client->type(QStringLiteral("usernameField"), QStringLiteral("user"));
        client->type(QStringLiteral("passwordField"), QStringLiteral("not-the-password"));
        client->click(QStringLiteral("loginButton"));
        // Checked directly after the press, before the answer has been dealt with. The lines down
        // to the screenshot need the page to be still busy.
        QVERIFY(controller->property("isSubmitting").toBool());
        QVERIFY(!client->item(QStringLiteral("usernameField"))->isEnabled());
        QVERIFY(client->item(QStringLiteral("loginProgress")));
        QVERIFY(test::saveScreenshot(client->view(), test::screenshotPath(QStringLiteral("login-page-submitting")), 0));
        // A refusal does not change the location, so the end of the submission is what can be
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->property("isSubmitting").toBool(), 15000);
        QVERIFY(!client->item(QStringLiteral("loginProgress")));
        // A wrong name or password is a refusal with the server's words, not a dead session.
        QCOMPARE(toastText(*client), QStringLiteral("The user name or password is incorrect."));
        QCOMPARE(ToastNotification::forRoot(client->root())->typeAt(0), ToastType::Error);
        QCOMPARE(client->location(), QStringLiteral("/login"));
        // The texts stay; nothing is remembered for biometric sign-in.
        QCOMPARE(client->item(QStringLiteral("usernameField"))->property("text").toString(), QStringLiteral("user"));
        QCOMPARE(client->item(QStringLiteral("passwordField"))->property("text").toString(),
            QStringLiteral("not-the-password"));
        QVERIFY(!secureEntry(BiometricService::kNicknameKey));
        // The flag in the preference file is separate from the keyring entry above, so both are
        // checked.
        QVERIFY(!PreferenceStore(prefsFile()).readBool(BiometricService::kEnabledKey));
    }

    void landsOnTheAccountsPage_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("destination");
        QTest::newRow("USER") << "user"
                              << "/app/schedule";
        QTest::newRow("MANAGER") << "manager"
                                 << "/app/dashboard";
        QTest::newRow("ADMIN") << "admin"
                               << "/app/dashboard";
        QTest::newRow("must change the password") << "newcomer"
                                                  << "/change-password";
    }
    void landsOnTheAccountsPage()
    {
        QFETCH(QString, account);
        QFETCH(QString, destination);
        // Without biometrics nothing is stored for a later opening, and the case is about the
        // destination alone.
        Machine machine(Answer::no(), Result::notConfirmed());
        auto client = open(machine);
        QVERIFY(client);
        client->type(QStringLiteral("usernameField"), account);
        client->type(QStringLiteral("passwordField"), passwordOf(account));
        client->click(QStringLiteral("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(client->location(), destination, 15000);
        // A successful sign-in shows itself by the new page and raises no toast.
        QVERIFY(toastText(*client).isEmpty());
    }

    // The name is trimmed, the password sent exactly as typed (blanks
    // included), and on a machine with biometrics the pair is remembered, so
    // the next opening offers "Use biometrics".
    void rememberedForTheNextOpening_data()
    {
        QTest::addColumn<Answer>("biometrics");
        QTest::addColumn<bool>("offered");
        QTest::newRow("machine with biometrics") << Answer::yes() << true;
        QTest::newRow("machine without") << Answer::no() << false;
        // An error while asking the reader counts like "no biometrics": the sign-in still works,
        // and nothing is remembered.
        QTest::newRow("reader failing") << Answer::failure(QStringLiteral("daemon gone")) << false;
    }
    void rememberedForTheNextOpening()
    {
        QFETCH(Answer, biometrics);
        QFETCH(bool, offered);
        // Without a secret service nothing can be remembered, so nothing is offered.
        offered = offered && m_keyring;
        // An account whose password has blanks at both ends.
        const QString name = createAccount();
        // For the first account this is "Blank Pass#1" with two blanks on each side. The counter
        // supplies the digit and "#" the special character, so the password also has every kind of
        // character that the change-password page asks for.
        const QString password = QStringLiteral("  Blank Pass#%1  ").arg(m_accounts);
        {
            QTemporaryDir dir;
            PreferenceStore prefs(dir.filePath(QStringLiteral("p.ini")));
            TokenStorage tokens(nullptr, &prefs);
            ApiService api(serverUrl(), &tokens);
            // The change below is made for the account that is signed in, so this sign-in has to
            // come first. Both requests use a storage that ends with the block, and the client
            // starts without a session.
            test::await(api.post(QStringLiteral("/api/auth/login"),
                QJsonObject {
                    {QStringLiteral("email"), name}, {QStringLiteral("password"), QStringLiteral("Lumo@507")}}));
            test::await(api.post(QStringLiteral("/api/auth/me/change-password"),
                QJsonObject {{QStringLiteral("currentPassword"), QStringLiteral("Lumo@507")},
                    {QStringLiteral("newPassword"), password}}));
        }

        Machine machine(biometrics, Result::notConfirmed());
        {
            auto client = open(machine);
            QVERIFY(client);
            // Two blanks on each side of the name. The checks after the block expect the stored
            // name without them.
            client->type(QStringLiteral("usernameField"), QStringLiteral("  ") + name + QStringLiteral("  "));
            client->type(QStringLiteral("passwordField"), password);
            client->click(QStringLiteral("loginButton"));
            // Arriving here shows that the password kept its blanks on the way: the server would
            // refuse the trimmed text.
            QTRY_COMPARE_WITH_TIMEOUT(client->location(), QStringLiteral("/app/schedule"), 15000);
            QVERIFY2(toastText(*client).isEmpty(), qPrintable(toastText(*client)));
            // The pair may be stored only after the page has changed, so the wait is inside the
            // block, while the client still exists. The name is read afterwards without waiting,
            // so it has to be stored by the time the password is.
            if (offered)
                QTRY_VERIFY(secureEntry(BiometricService::kPasswordKey).has_value());
        }
        // Compares the optionals as a whole: a machine that offers nothing must have no entry, not
        // an empty one.
        QCOMPARE(secureEntry(BiometricService::kNicknameKey), offered ? std::optional<QString>(name) : std::nullopt);
        QCOMPARE(
            secureEntry(BiometricService::kPasswordKey), offered ? std::optional<QString>(password) : std::nullopt);
        // Neither the name nor the password is ever written to the preference file.
        QFile prefs(prefsFile());
        if (prefs.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = prefs.readAll();
            QVERIFY(!bytes.contains(name.toUtf8()));
            // Searched without the blanks, so a trimmed copy of the password would be found as
            // well.
            QVERIFY(!bytes.contains(password.trimmed().toUtf8()));
        }

        // Sign out, then open the program again.
        {
            // Built directly and not with open(): the session of the earlier sign-in is restored,
            // so this client does not stop at /login and open() would return null.
            auto client = std::make_unique<test::AuthScreenClient>(serverUrl(), prefsFile(), &machine.registry);
            QTRY_VERIFY_WITH_TIMEOUT(client->root()->authProvider()->isAuthenticated(), 15000);
            // Ends the session but must leave the remembered pair in place, because the next
            // opening has to offer it.
            test::await(client->root()->authProvider()->logout());
        }
        auto next = open(machine);
        QVERIFY(next);
        // Compares presence with the expectation, so this one line covers the machines with and
        // without the button.
        QCOMPARE(next->item(QStringLiteral("biometricButton")) != nullptr, offered);
        if (offered)
            QVERIFY(test::saveScreenshot(next->view(), test::screenshotPath(QStringLiteral("login-page-biometrics"))));
    }

    void biometricSignIn_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<Result>("outcome");
        QTest::addColumn<bool>("forgetBeforePress");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("ownPrompt");
        const Result yes = Result::confirmedResult();
        QTest::newRow("confirmed") << "user" << true << yes << false << "/app/schedule" << QString() << true;
        // A reader without a screen (fprintd): the page says what to do while it waits.
        QTest::newRow("confirmed on a reader without a prompt")
            << "user" << true << yes << false << "/app/schedule" << QString() << false;
        QTest::newRow("no finger enrolled")
            << "user" << true << Result::notEnrolled() << false << "/login" << BiometricService::kNotEnrolled << false;
        // The same confirmation leads to another page for another account: as with the password
        // form, the account decides on the destination.
        QTest::newRow("confirmed, manager")
            << "manager" << true << yes << false << "/app/dashboard" << QString() << true;
        QTest::newRow("confirmed, must change the password")
            << "newcomer" << true << yes << false << "/change-password" << QString() << true;
        QTest::newRow("not confirmed") << "user" << true << Result::notConfirmed() << false << "/login"
                                       << "Biometric authentication failed" << true;
        QTest::newRow("reader failure") << "user" << true << Result::failure(QStringLiteral("reader unplugged"))
                                        << false << "/login"
                                        << "Biometric authentication failed" << true;
        // The reader confirms, but the password entry is removed after the button has appeared, so
        // the page finds nothing to sign in with.
        QTest::newRow("entries gone meanwhile") << "user" << true << yes << true << "/login"
                                                << "No saved credentials. Please login with password first." << true;
        // The reader confirms and a pair is stored, but with an outdated password. The refusal
        // then comes from the server, and its words follow the page's own prefix in the toast.
        QTest::newRow("password changed since")
            << "user" << false << yes << false << "/login"
            << "Biometric login failed: The user name or password is incorrect." << true;
    }
    void biometricSignIn()
    {
        QFETCH(QString, account);
        QFETCH(bool, rightPassword);
        QFETCH(Result, outcome);
        QFETCH(bool, forgetBeforePress);
        QFETCH(QString, destination);
        QFETCH(QString, toast);
        QFETCH(bool, ownPrompt);
        if (!m_keyring)
            QSKIP("needs a secret service to hold the remembered sign-in");
        // Biometrics are available in every row, since the button would not appear otherwise. Only
        // the outcome of the prompt varies.
        Machine machine(Answer::yes(), outcome);
        machine.localAuth->ownPrompt = ownPrompt;
        // Keeps the reader waiting for half a second, because the page's own prompt exists only
        // during that time and the checks below have to find it there.
        if (!ownPrompt)
            machine.localAuth->promptDelay = std::chrono::milliseconds(500);
        {
            // An earlier password sign-in on this machine.
            PreferenceStore prefs(prefsFile());
            // Uses the same reader and secure store that the client will get, so the pair ends up
            // where the client looks for it. The service and its preference store are gone before
            // the client opens the same file.
            BiometricService earlier(machine.localAuth, machine.registry.get<platform::SecureStore>(), &prefs, nullptr);
            test::await(earlier.enable(account, rightPassword ? passwordOf(account) : QStringLiteral("Outdated#123")));
        }
        auto client = open(machine);
        QVERIFY(client);
        QVERIFY(client->item(QStringLiteral("biometricButton")));
        // Done after the button was seen, because the page decides on opening whether to offer it.
        // Only the password is removed: a name alone is not enough to sign in.
        if (forgetBeforePress) {
            host::KeychainSecureStore store;
            test::await(store.remove(BiometricService::kPasswordKey));
        }
        QObject* controller = controllerOf(*client);
        client->click(QStringLiteral("biometricButton"));
        QVERIFY(controller->property("isSubmitting").toBool());
        // Empty when the reader shows a prompt of its own, so the user is not asked twice.
        QCOMPARE(controller->property("biometricPrompt").toString(),
            ownPrompt ? QString() : QStringLiteral("Touch the fingerprint reader"));
        QCOMPARE(controller->property("biometricPromptDetail").toString(),
            ownPrompt ? QString() : QStringLiteral("Authenticate to access Quorin Scheduler"));
        // The page shows the prompt under the button while the reader waits, and only then.
        QQuickItem* prompt = client->item(QStringLiteral("biometricPrompt"));
        // Ties the item on the page to the same condition as the texts in the controller.
        QCOMPARE(prompt != nullptr, !ownPrompt);
        if (prompt) {
            QCOMPARE(client->item(QStringLiteral("biometricPromptText"))->property("text").toString(),
                QStringLiteral("Touch the fingerprint reader"));
            QCOMPARE(client->item(QStringLiteral("biometricPromptDetail"))->property("text").toString(),
                QStringLiteral("Authenticate to access Quorin Scheduler"));
            // Only the beginning is compared, so the accessible name may go on after the
            // instruction.
            QVERIFY(accessibleName(prompt).startsWith(QStringLiteral("Touch the fingerprint reader")));
        }
        // Of the two rows without an own prompt only the confirmed one ends at the schedule, so
        // the picture is taken once.
        if (!ownPrompt && destination == QStringLiteral("/app/schedule"))
            QVERIFY(
                test::saveScreenshot(client->view(), test::screenshotPath(QStringLiteral("login-page-touch-reader"))));
        client->click(QStringLiteral("biometricButton")); // does nothing while signing in
        // Rows that end at /login start there too, so waiting for the destination alone would
        // succeed at once, before the reader or the server had answered. This line first waits
        // until the page has been left or the attempt is over.
        QTRY_VERIFY_WITH_TIMEOUT(
            client->location() != QStringLiteral("/login") || !controller->property("isSubmitting").toBool(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(client->location(), destination, 15000);
        // One prompt for two presses: the second press must not start another attempt.
        QCOMPARE(machine.localAuth->prompts, 1);
        QCOMPARE(machine.localAuth->lastReason, QStringLiteral("Authenticate to access Quorin Scheduler"));
        // Rows that succeed expect an empty text, so this also checks that no toast was raised for
        // them.
        QCOMPARE(toastText(*client), toast);
        QCOMPARE(controller->property("biometricPrompt").toString(), QString());
        if (!toast.isEmpty())
            QCOMPARE(ToastNotification::forRoot(client->root())->typeAt(0), ToastType::Error);
    }
};

NIMBREL_TEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
