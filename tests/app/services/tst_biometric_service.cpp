// BiometricService over the real secret service (an unlocked gnome-keyring on
// a private bus) and a real preference file, and again on a bus without a
// secret service, where biometric sign-in is never offered. The local
// authentication is scripted: the test machines have no reader.

#include "await.h"
#include "demo_accounts.h"
#include "platform/common/keychain_secure_store.h"
#include "platform/platform_registry.h"
#include "providers/auth_provider.h"
#include "scripted_local_authentication.h"
#include "secret_service_probe.h"
#include "server_process.h"
#include "services/biometric_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"
#include "test_root.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

using namespace nimbrel;
using Answer = platform::LocalAuthentication::Answer;
using Result = platform::LocalAuthentication::Result;
using Credentials = BiometricService::Credentials;

namespace {

using test::secretServiceRunning;

// A file that cannot be opened reads as an empty array, so the caller searches the result without
// a separate error branch.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One process's worth of biometric state over a preference file.
struct Fixture {
    // The preference path is the one forgetEverything() deletes, so a fixture built after init()
    // starts without a stored flag. The null last argument leaves the service without a parent:
    // the fixture owns it as a member.
    explicit Fixture(const QString& dir)
        : prefs(QDir(dir).filePath(QStringLiteral("prefs.ini")))
        , service(&localAuth, &store, &prefs, nullptr)
    {
    }
    test::ScriptedLocalAuthentication localAuth;
    host::KeychainSecureStore store;
    PreferenceStore prefs;
    // Must stay the last member. It receives the addresses of the three members above, so it has
    // to be constructed after them and destroyed before them.
    BiometricService service;
};

} // namespace

// The tests share one temporary directory and one keyring, and init() empties both of biometric
// entries between them. Expectations that depend on a secret service are written in terms of
// m_keyring, so the same functions run on both kinds of bus.
class TestBiometricService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Decided before anything touches the bus: a bus without a running secret
    // service may start gnome-keyring on demand, but without a usable collection.
    bool m_keyring = false;

    // Biometric state lives in two places that outlast a Fixture: two keyring entries and the flag
    // in the preference file. Both have to go, or a later test would find the sign-in of an
    // earlier one. The outcome of each removal is ignored, because the entries may not exist and
    // the bus may have no secret service.
    void forgetEverything()
    {
        host::KeychainSecureStore store;
        for (const QString& key : {BiometricService::kNicknameKey, BiometricService::kPasswordKey}) {
            auto remove = store.remove(key);
            test::await(std::move(remove));
        }
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("prefs.ini")));
    }

private Q_SLOTS:
    // Qt Test calls this once before the first init(), so the probe comes ahead of the secure
    // store that forgetEverything() opens.
    void initTestCase() { m_keyring = secretServiceRunning(); }
    // Runs before each data row as well as each plain test, so the four rows of
    // isEnabledNeedsEveryEntry start equally empty.
    void init() { forgetEverything(); }

    // Biometrics first; without them, whether the device can confirm its user at all.
    void isAvailable_data()
    {
        QTest::addColumn<Answer>("biometrics");
        QTest::addColumn<Answer>("device");
        QTest::addColumn<bool>("available");
        const Answer failure = Answer::failure(QStringLiteral("daemon gone"));
        // The device answer is no here, which shows that a yes from biometrics is enough on its
        // own.
        QTest::newRow("biometrics") << Answer::yes() << Answer::no() << true;
        QTest::newRow("screen lock only") << Answer::no() << Answer::yes() << true;
        QTest::newRow("nothing") << Answer::no() << Answer::no() << false;
        // A failed biometrics query is not the same as a no. The device would answer yes, yet the
        // result is false, so a failure does not lead on to the second question.
        QTest::newRow("biometrics: platform failure") << failure << Answer::yes() << false;
        QTest::newRow("device: platform failure") << Answer::no() << failure << false;
    }
    void isAvailable()
    {
        QFETCH(Answer, biometrics);
        QFETCH(Answer, device);
        QFETCH(bool, available);
        Fixture f(m_dir.path());
        f.localAuth.biometrics = biometrics;
        f.localAuth.device = device;
        QCOMPARE(test::await(f.service.isAvailable()), available);
    }

    // A failure that is not the platform's own reaches the caller of isAvailable only.
    void foreignFailureOfAvailability()
    {
        Fixture f(m_dir.path());
        // This flag stays set for the rest of the test. The first call must let the
        // std::runtime_error through; authenticate() below meets its own exception and turns it
        // into false.
        f.localAuth.throwFromBiometrics = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(f.service.isAvailable()));
        f.localAuth.throwFromAuthenticate = true;
        QCOMPARE(test::await(f.service.authenticate()), false);
    }

    void authenticate_data()
    {
        QTest::addColumn<Result>("outcome");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << Result::confirmedResult() << true;
        QTest::newRow("not confirmed") << Result::notConfirmed() << false;
        // A refusal and a platform failure look alike to the caller of authenticate(): both give
        // false, and the failure's text is not passed on.
        QTest::newRow("platform failure") << Result::failure(QStringLiteral("reader unplugged")) << false;
    }
    void authenticate()
    {
        QFETCH(Result, outcome);
        QFETCH(bool, confirmed);
        Fixture f(m_dir.path());
        f.localAuth.outcome = outcome;
        QCOMPARE(test::await(f.service.authenticate()), confirmed);
        // One prompt for each outcome, so a refusal or a failure does not make the service ask the
        // person again.
        QCOMPARE(f.localAuth.prompts, 1);
        QCOMPARE(f.localAuth.lastReason, QStringLiteral("Authenticate to access Quorin Scheduler"));
        QVERIFY(f.localAuth.lastOptions.biometricOnly);
        QVERIFY(f.localAuth.lastOptions.stickyAuth);
        QVERIFY(f.localAuth.lastOptions.useErrorDialogs);
        QVERIFY(f.localAuth.lastOptions.sensitiveTransaction);
    }

    // A root whose registry has no local authentication offers no biometrics.
    void withoutFacility()
    {
        platform::PlatformRegistry registry;
        registry.add(std::make_unique<host::KeychainSecureStore>());
        registry.reserve(platform::Facility::LocalAuthentication);
        test::TestRoot::Options options;
        options.registry = &registry;
        // The root gets the registry by address through the options, so the registry is declared
        // first and outlives it.
        test::TestRoot root(options);
        BiometricService* service = BiometricService::forRoot(root.root());
        QCOMPARE(BiometricService::forRoot(root.root()), service); // one per root
        // With no facility to ask, both calls still complete normally with false; neither throws.
        QCOMPARE(test::await(service->isAvailable()), false);
        QCOMPARE(test::await(service->authenticate()), false);
    }

    // The last successful sign-in wins; the preference file never sees it.
    void enableRemembersTheLastSignIn()
    {
        Fixture f(m_dir.path());
        QCOMPARE(test::await(f.service.isEnabled()), false);
        test::await(f.service.enable(QStringLiteral("first.name"), QStringLiteral("Secret#One1")));
        // The spaces at both ends are part of the password. They must come back unchanged below,
        // so nothing on the way may trim it.
        test::await(f.service.enable(QStringLiteral("other.name"), QStringLiteral(" Spaced Secret#2 ")));
        // The flag is written on either bus, even when the keyring could not take the credentials.
        // It therefore cannot prove by itself that biometric sign-in is usable.
        QCOMPARE(f.prefs.readBool(BiometricService::kEnabledKey), std::optional<bool>(true));

        const QByteArray file = fileBytes(f.prefs.file());
        // The list holds the entry names as well as the values, and "Secret" occurs in both
        // passwords, so one search covers the two.
        for (const char* forbidden : {"biometric_nickname", "biometric_password", "first.name", "other.name", "Secret"})
            QVERIFY2(!file.contains(forbidden), forbidden);

        const std::optional<Credentials> stored = test::await(f.service.getStoredCredentials());
        if (m_keyring) {
            QVERIFY(test::await(f.service.isEnabled()));
            QVERIFY(stored);
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            QCOMPARE(*stored, (Credentials {QStringLiteral("other.name"), QStringLiteral(" Spaced Secret#2 ")}));
        } else {
            // No secret service: nothing to fall back to, so nothing is offered.
            QVERIFY(!test::await(f.service.isEnabled()));
            QVERIFY(!stored);
        }
    }

    // All three entries are needed.
    void isEnabledNeedsEveryEntry_data()
    {
        // The first three columns say which entries remain after enable() has written them all;
        // the fourth is the expected answer of isEnabled().
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("nickname");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all three") << true << true << true << true;
        QTest::newRow("password missing") << true << true << false << false;
        QTest::newRow("nickname missing") << true << false << true << false;
        QTest::newRow("flag missing") << false << true << true << false;
    }
    void isEnabledNeedsEveryEntry()
    {
        if (!m_keyring)
            QSKIP("needs the private bus with an unlocked keyring (scripts/with-session-bus --keyring)");
        QFETCH(bool, flag);
        QFETCH(bool, nickname);
        QFETCH(bool, password);
        QFETCH(bool, enabled);
        Fixture f(m_dir.path());
        test::await(f.service.enable(QStringLiteral("uma"), QStringLiteral("Password#123")));
        if (!flag)
            QVERIFY(f.prefs.remove(BiometricService::kEnabledKey));
        // The removal has to report Ok, otherwise the row would go on with the entry still present
        // and test a different case.
        if (!nickname)
            QCOMPARE(test::await(f.store.remove(BiometricService::kNicknameKey)).status,
                platform::SecureStore::Result::Status::Ok);
        if (!password)
            QCOMPARE(test::await(f.store.remove(BiometricService::kPasswordKey)).status,
                platform::SecureStore::Result::Status::Ok);
        QCOMPARE(test::await(f.service.isEnabled()), enabled);
        // The credentials are read without regard to the flag. In the row "flag missing"
        // isEnabled() is false, while true && true still expects stored credentials.
        QCOMPARE(test::await(f.service.getStoredCredentials()).has_value(), nickname && password);
    }

    // Signing out keeps the entries; a new start still offers biometric sign-in.
    void entriesSurviveSignOut()
    {
        if (!QFileInfo::exists(test::ServerProcess::binary()))
            QSKIP("the reference server is not built");
        test::ServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--seed-demo")}), server.log().constData());
        // Read after the start, because the demo accounts belong to the data directory of this
        // server run.
        const QString password = test::demoPassword(server.dataDir(), QStringLiteral("user"));
        QVERIFY(!password.isEmpty());

        auto localAuth = std::make_unique<test::ScriptedLocalAuthentication>();
        // Scripted before the move into the registry below, which leaves this pointer null.
        localAuth->biometrics = Answer::yes();
        platform::PlatformRegistry registry;
        registry.add(std::make_unique<host::KeychainSecureStore>());
        registry.add(std::move(localAuth));

        // Both starts share one preference file, as two runs of the program do.
        QTemporaryDir home;
        // The registry and the options serve both roots in turn, so they are declared outside the
        // inner scope.
        test::TestRoot::Options options;
        options.registry = &registry;
        options.arguments = QStringList {QStringLiteral("--server-url"), server.baseUrl().toString(),
            QStringLiteral("--preferences-file"), home.filePath(QStringLiteral("prefs.ini"))};
        {
            // The inner scope destroys this root before the second one is built, so the second
            // start takes nothing from a living first one.
            test::TestRoot first(options);
            AuthProvider* auth = first.root()->authProvider();
            // The root may still be restoring its session; signing in waits until that has
            // finished.
            QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), 15000);
            test::await(auth->login(QStringLiteral("user"), password));
            BiometricService* service = BiometricService::forRoot(first.root());
            test::await(service->enable(QStringLiteral("user"), password));
            test::await(auth->logout());
            QVERIFY(!auth->isAuthenticated());
            QCOMPARE(test::await(service->isEnabled()), m_keyring);
        }
        // A fresh store reads the file after the first root is gone, so the value comes from disk.
        // It is true on both buses, unlike isEnabled().
        QCOMPARE(PreferenceStore(home.filePath(QStringLiteral("prefs.ini"))).readBool(BiometricService::kEnabledKey),
            std::optional<bool>(true));
        test::TestRoot second(options);
        BiometricService* service = BiometricService::forRoot(second.root());
        QCOMPARE(test::await(service->isEnabled()), m_keyring);
        const auto stored = test::await(service->getStoredCredentials());
        QCOMPARE(stored.has_value(), m_keyring);
        // Without a secret service the optional is empty and must not be dereferenced; the line
        // above has already checked which case applies.
        if (stored)
            QCOMPARE(*stored, (Credentials {QStringLiteral("user"), password}));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestBiometricService)
#include "tst_biometric_service.moc"
