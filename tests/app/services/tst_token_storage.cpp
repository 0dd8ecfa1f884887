// TokenStorage with the real secret service (an unlocked gnome-keyring on a
// private bus), and without one, where the owner-only preference file stands in.

#include "await.h"
#include "platform/common/keychain_secure_store.h"
#include "secret_service_probe.h"
#include "services/api_exceptions.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

#include <qt6keychain/keychain.h>

using namespace nimbrel;
using host::KeychainSecureStore;

namespace {

// A store that fails every call with a given text: the one kind of failure the
// real secret service cannot be made to produce on demand.
class FailingStore final : public platform::SecureStore {
public:
    // The text given here is what each later call fails with, so a test picks the kind of failure
    // through its wording alone.
    explicit FailingStore(QString text)
        : m_text(std::move(text))
    {
    }
    QString implementationName() const override { return QStringLiteral("failing"); }
    // The failure comes back as a Result, not as an exception; TokenStorage decides from its text
    // whether to use the preference store or to throw SecureStoreException.
    QCoro::Task<Result> read(QString) override { co_return Result::failed(m_text); }
    QCoro::Task<Result> write(QString, QString) override { co_return Result::failed(m_text); }
    QCoro::Task<Result> remove(QString) override { co_return Result::failed(m_text); }

private:
    QString m_text;
};

using test::secretServiceRunning;

} // namespace

// The failure tables need no secret service. The other two cases exclude each other through
// secretServiceRunning(), so one of them is skipped in a given run, and covering both takes one
// run with a keyring and one without.
class TestTokenStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What QtKeychain says when the store cannot be used at all (texts measured on Linux).
    void unusableStoreFailures_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unusable");
        // OtherError appears in this table with both outcomes, so for that code the text has to
        // settle whether the store is unusable.
        QTest::newRow("no session bus") << int(QKeychain::OtherError) << "Cannot autolaunch D-Bus without X11 $DISPLAY"
                                        << true;
        QTest::newRow("no secret service")
            << int(QKeychain::OtherError) << "The name org.freedesktop.secrets was not provided by any .service files"
            << true;
        QTest::newRow("locked collection")
            << int(QKeychain::OtherError)
            << "Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d" << true;
        QTest::newRow("no backend") << int(QKeychain::NoBackendAvailable) << "No keychain service available" << true;
        QTest::newRow("unlock refused") << int(QKeychain::AccessDeniedByUser) << "Access denied" << true;
        // Same code as the first rows but a store that does work: this failure must reach the
        // caller instead of sending the secret to the file.
        QTest::newRow("something else") << int(QKeychain::OtherError) << "Entry too large" << false;
        QTest::newRow("could not delete") << int(QKeychain::CouldNotDeleteEntry) << "Could not delete" << false;
    }
    void unusableStoreFailures()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QFETCH(bool, unusable);
        QCOMPARE(KeychainSecureStore::isUnusableStoreFailure(error, text), unusable);
        // The decision travels as text: describeFailure may add words in front but must keep the
        // original at the end, and allowsFallback has to reach the same answer from that string.
        // Rewording one without the other breaks the last check.
        const QString described = KeychainSecureStore::describeFailure(error, text);
        QVERIFY(described.endsWith(text));
        QCOMPARE(TokenStorage::allowsFallback(described), unusable);
    }

    // With a working secret service nothing lands in the preference store.
    void secretServiceKeepsEverything()
    {
        if (!secretServiceRunning())
            QSKIP("needs the private bus with an unlocked keyring (scripts/with-session-bus --keyring)");
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
        // The process id in the service name keeps these entries apart from those of other test
        // processes running on the same keyring.
        KeychainSecureStore secure(QStringLiteral("nimbrel-test-%1").arg(QCoreApplication::applicationPid()));
        TokenStorage tokens(&secure, &prefs);

        // Nothing has been saved yet: a missing entry is an empty optional, not an exception.
        QCOMPARE(test::await(tokens.readToken()), std::nullopt);
        test::await(tokens.saveToken(QStringLiteral("tok-123")));
        test::await(tokens.saveSessionCookie(QStringLiteral("auth_session=abc; other=1")));
        // value_or turns a missing value into an empty string, so a failure prints both texts
        // instead of reading an empty optional.
        QCOMPARE(test::await(tokens.readToken()).value_or(QString()), QStringLiteral("tok-123"));
        QCOMPARE(
            test::await(tokens.readSessionCookie()).value_or(QString()), QStringLiteral("auth_session=abc; other=1"));
        // Checks that the keys are absent, not merely empty, so a copy written beside the secret
        // service would be caught.
        QVERIFY(!prefs.readString(TokenStorage::kTokenKey));
        QVERIFY(!prefs.readString(TokenStorage::kSessionCookieKey));

        // A second storage over the same store (a restart) finds them.
        TokenStorage restarted(&secure, &prefs);
        // The new storage shares the store objects but none of the first one's own state, so a
        // value held just in the first one's memory would not be found.
        QCOMPARE(test::await(restarted.readToken()).value_or(QString()), QStringLiteral("tok-123"));

        test::await(tokens.deleteToken());
        test::await(tokens.deleteToken()); // deleting twice is fine
        test::await(tokens.deleteSessionCookie());
        QCOMPARE(test::await(tokens.readToken()), std::nullopt);
        QCOMPARE(test::await(tokens.readSessionCookie()), std::nullopt);
    }

    // No secret service on the bus: the preference store stands in, readable by its owner only.
    void withoutSecretServiceTheOwnerOnlyFileStandsIn()
    {
        if (secretServiceRunning())
            QSKIP("runs where no secret service is on the bus");
        QTemporaryDir dir;
        // The "store" folder does not exist in the fresh temporary directory, so it is created
        // along with the file and its permissions can be checked too.
        const QString file = dir.filePath(QStringLiteral("store/prefs.ini"));
        PreferenceStore prefs(file);
        KeychainSecureStore secure;
        TokenStorage tokens(&secure, &prefs);
        test::await(tokens.saveToken(QStringLiteral("tok-fallback")));
        // Reads past TokenStorage, to prove that the token went to the preference store under its
        // own key.
        QCOMPARE(prefs.readString(TokenStorage::kTokenKey).value_or(QString()), QStringLiteral("tok-fallback"));
        QCOMPARE(test::await(tokens.readToken()).value_or(QString()), QStringLiteral("tok-fallback"));
        // Read and write bits of group and others. The masked result must be empty: 0600 passes,
        // while 0644 leaves the two read bits and fails.
        const auto others
            = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());
        // A missing file reports no permissions at all and would pass the check above; this one
        // requires a file that its owner can read.
        QVERIFY(QFileInfo(file).permissions() & QFileDevice::ReadOwner);
        // The folder is held to the same rule for reading: 0700 passes, 0755 does not.
        QCOMPARE(
            QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        test::await(tokens.deleteToken());
        QVERIFY(!prefs.readString(TokenStorage::kTokenKey));
    }

    // The lower-case words "libsecret" and "keyring" in the text allow the fallback. "The Keyring
    // broke" has a capital K and therefore does not.
    void otherFailuresPropagate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fallsBack");
        QTest::newRow("names libsecret") << "libsecret secure store unusable: no bus" << true;
        QTest::newRow("names keyring") << "the keyring is locked" << true;
        QTest::newRow("case matters") << "The Keyring broke" << false;
        QTest::newRow("anything else") << "disk full" << false;
    }
    void otherFailuresPropagate()
    {
        QFETCH(QString, text);
        QFETCH(bool, fallsBack);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
        FailingStore failing(text);
        TokenStorage tokens(&failing, &prefs);
        // Here each call to the secure store fails, so a cookie that comes back can only have gone
        // through the preference store both ways.
        if (fallsBack) {
            test::await(tokens.saveSessionCookie(QStringLiteral("sid=1")));
            QCOMPARE(test::await(tokens.readSessionCookie()).value_or(QString()), QStringLiteral("sid=1"));
        } else {
            QVERIFY_THROWS_EXCEPTION(SecureStoreException, test::await(tokens.readSessionCookie()));
            QVERIFY_THROWS_EXCEPTION(SecureStoreException, test::await(tokens.saveToken(QStringLiteral("t"))));
            // The failed save must leave no token in the file; otherwise a secret would land there
            // although the caller was told that saving failed.
            QVERIFY(!prefs.readString(TokenStorage::kTokenKey));
        }
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestTokenStorage)
#include "tst_token_storage.moc"
