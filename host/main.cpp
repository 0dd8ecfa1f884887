// Zelvan-Nimbrel-Scheduler: owns the process, the single top-level window and
// the event loop; loads the client library from "data" and hands it the
// window, the native facilities and the command line.

#include "app_loader.h"
#include "command_line.h"
#include "host_logging.h"
#include "host_version.h"
#include "host_window.h"
#include "platform/process_setup.h"
#include "platform/register_facilities.h"
#include "platform/scene_graph_choice.h"
#include "platform/termination.h"
#include "platform/title_bar_color_mode.h"
#include "single_instance.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>

#include <cstdio>
#include <cstring>

using namespace nimbrel;

namespace {

int fail(const QString& line)
{
    std::fprintf(stderr, "Zelvan Nimbrel Scheduler: %s\n", line.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    // A copy started only to name the graphics renderer (see chooseSceneGraph).
    if (argc == 2 && std::strcmp(argv[1], host::kRendererProbeArgument) == 0)
        return host::runRendererProbe(argc, argv);

    // Taken before the toolkit removes its own options from argv.
    std::vector<std::string> arguments = host::clientArguments(argc, argv);

    auto instance = host::SingleInstance::create(QStringLiteral("ZelvanNimbrelSchedulerSingleInstanceMutex"));
    if (instance->acquire() == host::SingleInstance::Role::Secondary) {
        // Another copy runs: bring it forward if it has a window yet, and end.
        instance->activateRunning();
        return 0;
    }

    host::prepareProcess();

    const auto dataDir = host::AppLoader::dataDir(host::AppLoader::programDir());
    if (const QString problem = host::AppLoader::checkLayout(dataDir); !problem.isEmpty())
        return fail(problem);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral(NIMBREL_PRODUCT_NAME));
    QGuiApplication::setApplicationVersion(QStringLiteral(NIMBREL_PRODUCT_VERSION));
    QGuiApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvan-nimbrel-scheduler"));
    const QString dataPath = QString::fromStdString(dataDir.string());

    // Before the window: where the graphics stack only draws on the
    // processor, Qt Quick's own software renderer does it faster.
    const auto sceneGraph = host::chooseSceneGraph();
    if (sceneGraph.kind == host::SceneGraphChoice::Kind::Software)
        qCInfo(host::lcHost).noquote() << QStringLiteral(
            "[Host] \"%1\" draws on the processor: using the software scene graph")
                                              .arg(sceneGraph.renderer);

    QString loadError;
    const auto entry = host::AppLoader::load(dataDir, loadError);
    if (!entry)
        return fail(loadError);

    const QString icon = dataPath + QStringLiteral("/assets/icons/app-icon.svg");
    if (QFile::exists(icon))
        QGuiApplication::setWindowIcon(QIcon(icon));

    platform::PlatformRegistry registry; // outlives the window and the client
    host::HostWindow window;
    if (!window.engine())
        return fail(QStringLiteral("the UI engine could not be started"));

    registerFacilities(registry, &window);
    // A request to end closes the window, which ends the program normally.
    host::onTerminationRequest([&window] {
        window.close();
        QCoreApplication::quit();
    });
    auto titleBar = host::TitleBarColorMode::create();
    titleBar->attach(&window);

    QObject::connect(
        &window, &host::HostWindow::firstFrameReady, &window, [&] {
            qCDebug(host::lcHost).noquote()
                << QStringLiteral("[Host] First frame drawn %1 ms after start").arg(sinceStart.elapsed());
            // Later copies may now bring this one forward.
            instance->listen([&window] {
                qCDebug(host::lcHost).noquote() << "[Host] Another start: bringing the window to the front";
                window.bringToFront();
            });
        });

    bool failed = false;
    platform::HostContext context;
    context.view = &window;
    context.registry = &registry;
    context.arguments = std::move(arguments);
    context.dataDir = dataPath;
    context.version = {QStringLiteral(NIMBREL_PRODUCT_NAME), QStringLiteral(NIMBREL_PRODUCT_VERSION)};
    context.rootReady = [&window, &failed](bool ok, const QString& error) {
        if (!ok) {
            failed = true;
            fail(QStringLiteral("the client could not start: %1").arg(error));
            // Also when this runs before the event loop does.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
            return;
        }
        window.show();
    };

    if (entry->start(&context) != 0)
        return fail(QStringLiteral("the client could not start"));

    const int code = failed ? 1 : app.exec();
    host::finishProcess();
    return failed ? 1 : code;
}
