// The fprintd local authentication over a real, private D-Bus daemon standing
// in for the system bus. With nobody on the bus it must report biometrics
// unavailable; a scripted fprintd peer (there is no reader on the test
// machines) plays the daemon's side of the protocol for the other answers.

#include "await.h"
#include "platform/linux/fprintd_local_authentication.h"
#include "test_main.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusObjectPath>
#include <QtTest/QTest>

using namespace nimbrel;
using host::FprintdLocalAuthentication;
using Result = platform::LocalAuthentication::Result;

namespace {

// The peer takes this bus name in startPeer and gives it back in ~Peer, so a later peer can take
// it again.
const QString kFprintService = QStringLiteral("net.reactivated.Fprint");
// Used twice: GetDefaultDevice replies with this path and startPeer registers the device object
// under it. If the two differed, calls made on the returned path would not reach ScriptedDevice.
const QString kDevicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

// What the scripted daemon answers.
struct Script {
    // The tests fill Script by position, so the order of the fields matters: managerError,
    // enrolledError, enrolled, claimError, statuses, startError. An empty error name makes the
    // call succeed.
    QString managerError; // GetDefaultDevice fails with this error name
    QString enrolledError; // ListEnrolledFingers fails with this error name
    QStringList enrolled; // else these fingers
    QString claimError; // Claim fails with this error name
    // With an empty list VerifyStart still succeeds but no signal follows, which is how
    // nobodyTouchesTheReader leaves a check open.
    QStringList statuses; // VerifyStatus signals after VerifyStart; the last is final
    QString startError; // VerifyStart fails with this error name
};

// QDBusContext gives the slots sendErrorReply, which works only while a call from the bus is being
// handled. The interface name clients call comes from Q_CLASSINFO, not from the class name.
class ScriptedManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")

public:
    explicit ScriptedManager(const Script* script)
        : m_script(script)
    {
    }

public Q_SLOTS:
    QDBusObjectPath GetDefaultDevice()
    {
        // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so falling
        // through to the return is harmless here and in ListEnrolledFingers.
        if (!m_script->managerError.isEmpty())
            sendErrorReply(m_script->managerError, QStringLiteral("scripted"));
        return QDBusObjectPath(kDevicePath);
    }

private:
    // Not owned. The tests declare the Script before the peer, so it is destroyed after the
    // objects that point to it.
    const Script* m_script;
};

// Notes each call before it answers, so a test can compare the whole conversation with the reader
// afterwards. Refused calls are in the list too: the "reader in use" row expects Claim() although
// Claim fails.
class ScriptedDevice : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")

public:
    explicit ScriptedDevice(const Script* script)
        : m_script(script)
    {
    }
    QStringList calls; // in order, with their argument

public Q_SLOTS:
    QStringList ListEnrolledFingers(const QString& username)
    {
        calls << QStringLiteral("ListEnrolledFingers(%1)").arg(username);
        if (!m_script->enrolledError.isEmpty())
            sendErrorReply(m_script->enrolledError, QStringLiteral("scripted"));
        return m_script->enrolled;
    }
    void Claim(const QString& username)
    {
        calls << QStringLiteral("Claim(%1)").arg(username);
        if (!m_script->claimError.isEmpty())
            sendErrorReply(m_script->claimError, QStringLiteral("scripted"));
    }
    void VerifyStart(const QString& finger)
    {
        calls << QStringLiteral("VerifyStart(%1)").arg(finger);
        // Unlike the other slots this one must return after the error, or the timer below would
        // still send statuses for a check that did not start.
        if (!m_script->startError.isEmpty()) {
            sendErrorReply(m_script->startError, QStringLiteral("scripted"));
            return;
        }
        // The statuses are copied into the lambda because it runs later. The zero timer fires from
        // the event loop, after this slot has returned and its reply has been sent, so the client
        // sees VerifyStart succeed before the first VerifyStatus. With this as the context object,
        // a destroyed device cancels the timer.
        const QStringList statuses = m_script->statuses;
        QTimer::singleShot(0, this, [this, statuses] {
            // Only the last status carries done = true. For verify-retry-scan, verify-match the
            // signals are (verify-retry-scan, false) and (verify-match, true).
            for (qsizetype i = 0; i < statuses.size(); ++i)
                Q_EMIT VerifyStatus(statuses[i], i == statuses.size() - 1);
        });
    }
    void VerifyStop() { calls << QStringLiteral("VerifyStop"); }
    void Release() { calls << QStringLiteral("Release"); }

Q_SIGNALS:
    void VerifyStatus(const QString& result, bool done);

private:
    const Script* m_script;
};

} // namespace

// initTestCase starts the daemon and learns its address; each test then starts its own scripted
// peer and talks to it through the shared client connection. The peer runs in the same process and
// thread but on a separate connection, so calls and signals really cross the bus.
class TestFprintdLocalAuthentication : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    // Makes each peer's connection name new: fprintd-1, fprintd-2 and so on. connectToBus hands
    // back the existing connection when a name is already in use.
    int m_peers = 0;

    // A scripted fprintd on its own connection to the private bus; gone with the returned name.
    struct Peer {
        QString name;
        std::unique_ptr<ScriptedManager> manager;
        std::unique_ptr<ScriptedDevice> device;
        // The destructor body runs before the members are destroyed, so the service name and the
        // connection go while manager and device still exist. Giving up the name here lets the
        // next data row register it.
        ~Peer()
        {
            QDBusConnection bus(name);
            bus.unregisterService(kFprintService);
            QDBusConnection::disconnectFromBus(name);
        }
    };
    // Returns null when the bus cannot be reached or the service name is not granted; callers
    // check that with QVERIFY. The script is only pointed to and must outlive the peer.
    std::unique_ptr<Peer> startPeer(const Script* script)
    {
        auto peer = std::make_unique<Peer>();
        peer->name = QStringLiteral("fprintd-%1").arg(++m_peers);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, peer->name);
        if (!bus.isConnected())
            return nullptr;
        peer->manager = std::make_unique<ScriptedManager>(script);
        peer->device = std::make_unique<ScriptedDevice>(script);
        // Both objects are registered before the service name is requested, so a client that finds
        // the name also finds the objects.
        bus.registerObject(
            QStringLiteral("/net/reactivated/Fprint/Manager"), peer->manager.get(), QDBusConnection::ExportAllSlots);
        // The device exports its signals as well as its slots; without that flag VerifyStatus
        // would stay inside the process.
        bus.registerObject(
            kDevicePath, peer->device.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        if (!bus.registerService(kFprintService))
            return nullptr;
        return peer;
    }
    // Repeated calls return the same connection, as the name is fixed. cleanupTestCase closes it
    // by that name.
    QDBusConnection client() { return QDBusConnection::connectToBus(m_address, QStringLiteral("client")); }

private Q_SLOTS:
    void initTestCase()
    {
        // --nofork keeps the daemon as the direct child, so terminate() reaches it, and
        // --print-address=1 writes its address to standard output, where readLine picks it up.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // A skip in initTestCase skips the whole test class, so a machine without the daemon
        // reports no failures.
        if (!m_daemon.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_daemon.waitForReadyRead(5000));
        // The line ends with a newline, which must go before the text can serve as an address.
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
        QVERIFY(client().isConnected());
    }
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    // No bus at all, or a bus without fprintd: nothing to confirm anybody with.
    void unavailableWithoutDaemon()
    {
        // There is no socket at this path, so the connection object is handed over unconnected.
        // The expected answer is a plain false, not a failure.
        FprintdLocalAuthentication noBus(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
        QCOMPARE(test::await(noBus.canCheckBiometrics()).value, false);
        QVERIFY(!test::await(noBus.canCheckBiometrics()).failed());
        QCOMPARE(test::await(noBus.isDeviceSupported()).value, false);

        // This time the bus is there but nobody owns the fprintd name, so the calls themselves get
        // an error back. That too must read as "not available" and not as failed().
        FprintdLocalAuthentication absent(client());
        const auto biometrics = test::await(absent.canCheckBiometrics());
        QVERIFY2(!biometrics.failed(), qPrintable(biometrics.platformError));
        QCOMPARE(biometrics.value, false);
        QCOMPARE(test::await(absent.isDeviceSupported()).value, false);
        QCOMPARE(test::await(absent.authenticate(QStringLiteral("why"), {})).confirmed(), false);
    }

    // The first three columns go into the Script, the last two are the expected answer.
    // NoSuchDevice and NoEnrolledPrints are ordinary "no" answers; Internal and PermissionDenied
    // must come out as failures.
    void availability_data()
    {
        QTest::addColumn<QString>("managerError");
        QTest::addColumn<QString>("enrolledError");
        QTest::addColumn<QStringList>("enrolled");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("failed");
        QTest::newRow("enrolled finger") << QString() << QString() << QStringList {QStringLiteral("right-index-finger")}
                                         << true << false;
        QTest::newRow("no reader") << QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice") << QString()
                                   << QStringList() << false << false;
        QTest::newRow("nothing enrolled")
            << QString() << QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints") << QStringList() << false
            << false;
        // A successful reply without fingers counts the same as the NoEnrolledPrints error.
        QTest::newRow("empty list") << QString() << QString() << QStringList() << false << false;
        QTest::newRow("daemon failure") << QStringLiteral("net.reactivated.Fprint.Error.Internal") << QString()
                                        << QStringList() << false << true;
        QTest::newRow("refused listing") << QString() << QStringLiteral("net.reactivated.Fprint.Error.PermissionDenied")
                                         << QStringList() << false << true;
    }
    void availability()
    {
        QFETCH(QString, managerError);
        QFETCH(QString, enrolledError);
        QFETCH(QStringList, enrolled);
        QFETCH(bool, available);
        QFETCH(bool, failed);
        Script script {managerError, enrolledError, enrolled, {}, {}, {}};
        auto peer = startPeer(&script);
        QVERIFY(peer);
        FprintdLocalAuthentication localAuth(client());
        // Both questions are asked before the loop body first runs, and both must give the same
        // answer for a row.
        for (auto answer : {test::await(localAuth.canCheckBiometrics()), test::await(localAuth.isDeviceSupported())}) {
            QCOMPARE(answer.value, available);
            QCOMPARE(answer.failed(), failed);
        }
        // With a managerError the client gets no device path to call, so those rows are left out.
        // value(0) yields an empty string for an empty list, so a missing call fails the
        // comparison instead of reading out of range.
        if (managerError.isEmpty()) // asked for the user running the program
            QCOMPARE(peer->device->calls.value(0), QStringLiteral("ListEnrolledFingers()"));
    }

    void authenticate_data()
    {
        QTest::addColumn<QString>("claimError");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("calls");
        // The full conversation, expected whenever a final status arrives, whatever it says: even
        // after verify-disconnected the check is stopped and the reader released. When VerifyStart
        // itself fails there is no check to stop, but the claim must still be released.
        const QStringList verified {QStringLiteral("Claim()"), QStringLiteral("VerifyStart(any)"),
            QStringLiteral("VerifyStop"), QStringLiteral("Release")};
        QTest::newRow("match") << QString() << QString() << QStringList {QStringLiteral("verify-match")}
                               << int(Result::Status::Confirmed) << verified;
        QTest::newRow("retry, then match")
            << QString() << QString()
            << QStringList {QStringLiteral("verify-retry-scan"), QStringLiteral("verify-match")}
            << int(Result::Status::Confirmed) << verified;
        QTest::newRow("no match") << QString() << QString() << QStringList {QStringLiteral("verify-no-match")}
                                  << int(Result::Status::NotConfirmed) << verified;
        QTest::newRow("reader gone") << QString() << QString() << QStringList {QStringLiteral("verify-disconnected")}
                                     << int(Result::Status::PlatformFailure) << verified;
        // No finger enrolled: the reader answers the start of a check with its own error.
        QTest::newRow("nothing enrolled")
            << QString() << QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints") << QStringList()
            << int(Result::Status::NotEnrolled)
            << QStringList {QStringLiteral("Claim()"), QStringLiteral("VerifyStart(any)"), QStringLiteral("Release")};
        // A refused Claim leaves nothing held, so neither VerifyStart nor Release may follow.
        QTest::newRow("reader in use") << QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse") << QString()
                                       << QStringList() << int(Result::Status::PlatformFailure)
                                       << QStringList {QStringLiteral("Claim()")};
    }
    void authenticate()
    {
        QFETCH(QString, claimError);
        QFETCH(QString, startError);
        QFETCH(QStringList, statuses);
        QFETCH(int, status);
        QFETCH(QStringList, calls);
        Script script {{}, {}, {QStringLiteral("right-index-finger")}, claimError, statuses, startError};
        auto peer = startPeer(&script);
        QVERIFY(peer);
        FprintdLocalAuthentication localAuth(client());
        const Result result
            = test::await(localAuth.authenticate(QStringLiteral("Authenticate to access Quorin Scheduler"), {}));
        QCOMPARE(int(result.status), status);
        // An error text must be there exactly when the status is PlatformFailure; the other
        // outcomes, NotEnrolled included, carry none.
        QCOMPARE(result.status == Result::Status::PlatformFailure, !result.error.isEmpty());
        // Compares the whole list, so an extra, missing or reordered call fails the row.
        QCOMPARE(peer->device->calls, calls);
    }

    // Nobody touches the reader: after the wait the user is not confirmed and the reader is given back.
    void nobodyTouchesTheReader()
    {
        Script script {{}, {}, {QStringLiteral("left-thumb")}, {}, {}, {}};
        auto peer = startPeer(&script);
        QVERIFY(peer);
        // The second argument shortens the wait to 300 ms. No status will come, so only this time
        // limit can end the authentication.
        FprintdLocalAuthentication localAuth(client(), std::chrono::milliseconds(300));
        const Result result = test::await(localAuth.authenticate(QStringLiteral("why"), {}));
        QCOMPARE(int(result.status), int(Result::Status::NotConfirmed));
        QCOMPARE(peer->device->calls.last(), QStringLiteral("Release"));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestFprintdLocalAuthentication)
#include "tst_fprintd_local_authentication.moc"
