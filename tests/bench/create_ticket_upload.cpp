// Figures, not a test: memory while the create page sends a large file. The
// demo server runs on loopback; a signed-in window opens the create page,
// picks one file of N MiB (25 unless told) and submits. Every 10 ms the
// resident memory of the client and of the server is read; the idle
// figures before, the peak during the upload and the figures after are
// printed, with the upload's time.
//   QT_QPA_PLATFORM=offscreen nimbrel-create-ticket-upload-bench [--mib N]

#include "demo_accounts.h"
#include "routed_client.h"
#include "screens/tickets/create_ticket_controller.h"
#include "server_process.h"
#include "services/navigation_service.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>

using namespace nimbrel;

namespace {

// VmRSS of a process in KiB (0 when unreadable).
qint64 residentKib(qint64 pid)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("mib"), QStringLiteral("File size in MiB (at most 25)."), QStringLiteral("n"),
        QStringLiteral("25")});
    args.process(app);
    const qint64 mib = std::clamp(args.value(QStringLiteral("mib")).toLongLong(), qint64(1), qint64(25));

    test::ServerProcess server;
    if (!server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")})) {
        std::fprintf(stderr, "the server did not start:\n%s\n", server.log().constData());
        return 1;
    }
    const auto accounts = test::demoAccountsOf(server.dataDir());
    test::RoutedClient client(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
    client.view.resize(1280, 720);
    if (!client.signIn(accounts[QStringLiteral("user")])) {
        std::fprintf(stderr, "could not sign in\n");
        return 1;
    }

    // The file: N MiB less one byte (the limit is inclusive of N MiB), not all zeros.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("capture.mp4"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 i = 0; i < mib; ++i)
            file.write(i + 1 == mib ? block.left(block.size() - 1) : block);
    }

    NavigationService::forRoot(client.app())->navigateTo(QStringLiteral("/app/support/create"));
    CreateTicketController* form = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (form = client.view.rootObject()->findChild<CreateTicketController*>()) != nullptr; }, 10000))
        return 1;
    form->setTitle(QStringLiteral("Recording of the lobby screen"));
    form->setDescription(QStringLiteral("The screen recording shows the lobby display freezing after the refresh."));
    form->setCategory(QStringLiteral("BUG"));
    form->addFiles({path});
    QTest::qWait(500);

    const qint64 clientIdle = residentKib(0);
    const qint64 serverIdle = residentKib(server.pid());
    qint64 clientPeak = clientIdle;
    qint64 serverPeak = serverIdle;
    QTimer sampler;
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        clientPeak = std::max(clientPeak, residentKib(0));
        serverPeak = std::max(serverPeak, residentKib(server.pid()));
    });
    sampler.start();
    QElapsedTimer clock;
    clock.start();
    form->submit();
    const bool done
        = QTest::qWaitFor([&] { return client.app()->router()->location() == QLatin1String("/app/support"); }, 120000);
    const qint64 ms = clock.elapsed();
    sampler.stop();
    if (!done) {
        std::fprintf(stderr, "the ticket was not created within two minutes\n");
        return 1;
    }
    QTest::qWait(300);
    std::printf("create page, one file of %lld MiB: sent in %lld ms\n", static_cast<long long>(mib),
        static_cast<long long>(ms));
    std::printf("client RSS: idle %lld KiB, peak during the upload %lld KiB (+%lld), after %lld KiB\n",
        static_cast<long long>(clientIdle), static_cast<long long>(clientPeak),
        static_cast<long long>(clientPeak - clientIdle), static_cast<long long>(residentKib(0)));
    std::printf("server RSS: idle %lld KiB, peak during the upload %lld KiB (+%lld), after %lld KiB\n",
        static_cast<long long>(serverIdle), static_cast<long long>(serverPeak),
        static_cast<long long>(serverPeak - serverIdle), static_cast<long long>(residentKib(server.pid())));
    return 0;
}
