// The host program itself, started as users start it (offscreen).

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "test_main.h"

namespace {

const QString kHost = QStringLiteral(NIMBREL_HOST_BINARY);

// A private runtime folder per test, so copies of the program in other
// tests (or a user's own session) never meet ours.
struct Session {
    QTemporaryDir runtime;
    QTemporaryDir config;
    QProcessEnvironment env() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("NIMBREL_SPLASH_MS"), QStringLiteral("200"));
        // No server in these tests: the session check fails fast.
        e.insert(QStringLiteral("NIMBREL_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));
        return e;
    }
};

bool waitForOutput(QProcess& p, QByteArray& buffer, const QByteArray& needle, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            buffer += p.readAllStandardError();
            return buffer.contains(needle);
        },
        timeoutMs);
}

// A second copy ends with 0 without ever drawing a window.
bool secondStartEndsQuietly(const Session& session)
{
    QProcess second;
    second.setProcessEnvironment(session.env());
    second.start(kHost, {});
    return second.waitForFinished(15000) && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0
        && !second.readAllStandardError().contains("First frame");
}

} // namespace

class TestHostProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingLayoutEndsWithOneLine_data()
    {
        QTest::addColumn<bool>("withDataFolder");
        QTest::addColumn<QByteArray>("library"); // contents of data/app.so; null: none
        QTest::addColumn<QString>("message");
        QTest::newRow("no data folder") << false << QByteArray() << "data folder not found";
        QTest::newRow("no client library") << true << QByteArray() << "client library not found";
        QTest::newRow("broken client library") << true
                                               << QByteArray("\x7f"
                                                             "ELF garbage")
                                               << "client library could not be loaded";
    }
    void missingLayoutEndsWithOneLine()
    {
        QFETCH(bool, withDataFolder);
        QFETCH(QByteArray, library);
        QFETCH(QString, message);
        QTemporaryDir install;
        const QString copy = install.filePath(QStringLiteral("Zelvan-Nimbrel-Scheduler"));
        QVERIFY(QFile::copy(kHost, copy));
        if (withDataFolder)
            QVERIFY(QDir(install.path()).mkdir(QStringLiteral("data")));
        if (!library.isNull()) {
            QFile lib(install.filePath(QStringLiteral("data/app.so")));
            QVERIFY(lib.open(QIODevice::WriteOnly));
            lib.write(library);
        }
        Session session;
        QProcess p;
        p.setProcessEnvironment(session.env());
        p.start(copy, {});
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QByteArray err = p.readAllStandardError().trimmed();
        QVERIFY2(err.contains(message.toUtf8()), err.constData());
        QCOMPARE(err.count('\n'), 0);
    }

    // A second start brings the first forward and ends with 0; the first
    // ends with 0 when asked to.
    void secondStartRaisesTheFirst()
    {
        Session session;
        QProcess first;
        first.setProcessEnvironment(session.env());
        first.start(kHost, {QStringLiteral("--server-url"), QStringLiteral("http://127.0.0.1:9")});
        QByteArray firstLog;
        QVERIFY2(waitForOutput(first, firstLog, "[Host] First frame drawn", 20000), firstLog.constData());

        QVERIFY(secondStartEndsQuietly(session));
        QVERIFY2(waitForOutput(first, firstLog, "bringing the window to the front", 5000), firstLog.constData());

        first.terminate();
        QVERIFY(first.waitForFinished(15000));
        firstLog += first.readAllStandardError();
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY2(first.exitCode() == 0, firstLog.constData());
    }

    // Under an X server whose OpenGL draws on the processor (Mesa's llvmpipe
    // under Xvfb), the first start asks a copy of the program for the
    // renderer, keeps the answer in the cache folder and draws with the
    // software scene graph; the next start reads the answer; a backend the
    // user names wins.
    void softwareSceneGraphOnASoftwareRasterizer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
        const QString display = QStringLiteral(":%1").arg(200 + QCoreApplication::applicationPid() % 300);
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
            {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForStarted());
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

        Session session;
        QTemporaryDir cache;
        auto env = session.env();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("QSG_RHI_BACKEND"));

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(kHost, {QStringLiteral("--probe-renderer")});
        QVERIFY(probe.waitForFinished(15000));
        const QByteArray renderer = probe.readAllStandardOutput().trimmed();
        if (!renderer.contains("llvmpipe") && !renderer.contains("softpipe"))
            QSKIP(qPrintable(QStringLiteral("this X server's OpenGL is \"%1\"").arg(QString::fromUtf8(renderer))));

        const auto run = [&](const QProcessEnvironment& e) {
            QProcess host;
            host.setProcessEnvironment(e);
            host.start(kHost, {});
            QByteArray log;
            const bool drawn = waitForOutput(host, log, "[Host] First frame drawn", 20000);
            host.terminate();
            host.waitForFinished(15000);
            log += host.readAllStandardError();
            return std::make_pair(drawn, log);
        };
        const QByteArray chosen = "draws on the processor: using the software scene graph";
        const auto first = run(env);
        QVERIFY2(first.first, first.second.constData());
        QVERIFY2(first.second.contains(chosen), first.second.constData());
        QDirIterator cached(
            cache.path(), {QStringLiteral("graphics-renderer")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(cached.hasNext());
        QFile answer(cached.next());
        QVERIFY(answer.open(QIODevice::ReadOnly));
        QVERIFY(answer.readAll().contains(renderer));

        const auto second = run(env);
        QVERIFY2(second.first && second.second.contains(chosen), second.second.constData());

#ifndef __SANITIZE_ADDRESS__
        // (Drawing through llvmpipe under AddressSanitizer takes longer than
        // any wait here; the user's choice is also a unit test of the host's parts.)
        auto own = env;
        own.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        const auto theirs = run(own);
        QVERIFY2(theirs.first, theirs.second.constData());
        QVERIFY2(!theirs.second.contains(chosen), theirs.second.constData());
#endif

        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // While the first copy holds the lock but has no window yet, a second
    // start ends with 0 and shows nothing.
    void secondStartWhileFirstIsStarting()
    {
        Session session;
        const QString dir = QDir(session.runtime.path()).filePath(QStringLiteral("zelvan-nimbrel-scheduler"));
        QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray lock = QFile::encodeName(QDir(dir).filePath(QStringLiteral("instance.lock")));
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0); // we are the "first copy", still starting

        QVERIFY(secondStartEndsQuietly(session));
        ::close(fd);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestHostProgram)
#include "tst_host_program.moc"
