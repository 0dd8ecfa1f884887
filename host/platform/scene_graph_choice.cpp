/*
 * Decides, before the first window exists, whether Qt Quick should draw with its software
 * renderer. The checks run from cheapest to dearest: the user's environment variables, then the
 * platform name, and last the question to the system, whose answer is matched against known names
 * of processor renderers.
 */
#include "scene_graph_choice.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <array>

namespace nimbrel::host {

bool isSoftwareRenderer(QStringView renderer)
{
    static constexpr std::array<QLatin1StringView, 10> kSoftware {
        QLatin1StringView("llvmpipe"),
        QLatin1StringView("softpipe"),
        QLatin1StringView("swrast"),
        QLatin1StringView("software rasterizer"),
        QLatin1StringView("swiftshader"),
        QLatin1StringView("lavapipe"),
        QLatin1StringView("microsoft basic render"),
        QLatin1StringView("gdi generic"),
        QLatin1StringView("apple software renderer"),
        QLatin1StringView("virgl software"),
    };
    // Matching is by substring and ignores case, so "LLVMPIPE (256 bits)" matches "llvmpipe". An
    // empty name matches nothing, which leaves the default in place.
    for (const QLatin1StringView name : kSoftware) {
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

SceneGraphChoice chooseSceneGraph()
{
    SceneGraphChoice choice;
    // A variable that is set but empty counts as not set.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        choice.kind = SceneGraphChoice::Kind::UserChoice;
        return choice;
    }
    // Platforms without a graphics stack draw in software already.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return choice;
    bool software = false;
    choice.renderer = systemRendererName(&software);
    // Either sign is enough: the system's own flag or a known name.
    if (software || isSoftwareRenderer(choice.renderer)) {
        choice.kind = SceneGraphChoice::Kind::Software;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return choice;
}

} // namespace nimbrel::host
