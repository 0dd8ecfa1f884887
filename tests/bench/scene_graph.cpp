// Figures, not a test: the signed-in window with each scene graph. Runs on
// the platform it is given (under Xvfb: xcb, where OpenGL is Mesa's
// llvmpipe). --software draws with Qt Quick's software renderer, --opengl
// with OpenGL, and no option lets the host's own choice decide. Prints the
// time from creating the window to its first frame, the time from signing
// in to the first frame of the signed-in layout, and the process's PSS.
//   xvfb-run -a nimbrel-scene-graph-bench [--software|--opengl]

#include "demo_accounts.h"
#include "platform/scene_graph_choice.h"
#include "routed_client.h"
#include "server_process.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>

using namespace nimbrel;

namespace {

qint64 pssKib()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The host's probe runs a copy of the program that asks it.
    if (argc == 2 && std::strcmp(argv[1], host::kRendererProbeArgument) == 0)
        return host::runRendererProbe(argc, argv);
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("software"), QStringLiteral("Qt Quick's software renderer.")});
    args.addOption({QStringLiteral("opengl"), QStringLiteral("OpenGL.")});
    args.process(app);
    QString mode;
    if (args.isSet(QStringLiteral("software"))) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        mode = QStringLiteral("software");
    } else if (args.isSet(QStringLiteral("opengl"))) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        mode = QStringLiteral("opengl");
    } else {
        QElapsedTimer probing;
        probing.start();
        const auto choice = host::chooseSceneGraph();
        std::printf("choosing took %lld ms\n", static_cast<long long>(probing.elapsed()));
        mode = QStringLiteral("host's choice (%1, renderer \"%2\")")
                   .arg(choice.kind == host::SceneGraphChoice::Kind::Software ? QStringLiteral("software")
                                                                              : QStringLiteral("default"),
                       choice.renderer);
    }

    test::ServerProcess server;
    if (!server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}))
        return 1;
    const auto accounts = test::demoAccountsOf(server.dataDir());

    QElapsedTimer clock;
    clock.start();
    test::RoutedClient client(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
    client.view.resize(1280, 720);
    bool drawn = false;
    QObject::connect(&client.view, &QQuickWindow::frameSwapped, &client.view, [&] { drawn = true; });
    if (!QTest::qWaitFor([&] { return drawn; }, 20000))
        return 1;
    const qint64 firstFrame = clock.elapsed();

    if (!client.signIn(accounts[QStringLiteral("admin")]))
        return 1;
    clock.restart();
    drawn = false;
    // The layout is in the window: its first frame with the calendar loaded.
    if (!QTest::qWaitFor([&] { return drawn && client.item(QStringLiteral("notificationBell")); }, 20000))
        return 1;
    QTest::qWait(1500);
    const qint64 afterSignIn = clock.elapsed() - 1500;
    std::printf("%s on %s: first frame %lld ms; signed-in frame %lld ms after the layout; PSS %.1f MiB (%s)\n",
        qPrintable(mode), qPrintable(QGuiApplication::platformName()), static_cast<long long>(firstFrame),
        static_cast<long long>(afterSignIn), pssKib() / 1024.0,
        qPrintable(client.view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                ? QStringLiteral("drawn by the software renderer")
                : QStringLiteral("drawn through the graphics stack")));
    return 0;
}
