#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace nimbrel::host {

// Qt Quick draws through the system's graphics stack (OpenGL here, Direct3D
// on Windows). Where that stack only rasterizes on the processor (Mesa's
// llvmpipe on a virtual desktop, Windows' Basic Render Driver), Qt Quick's
// own software renderer draws the same window sooner and in less memory: on
// llvmpipe the signed-in window took 543 ms to its first frame in 146 MiB,
// against 164 ms in 62 MiB with the software renderer. So the host picks it
// there, before the window exists, unless the user chose a backend.
struct SceneGraphChoice {
    enum class Kind {
        Default, // the system's stack draws (a real graphics adapter, or nothing known)
        Software, // Qt Quick's software renderer, picked here
        UserChoice, // QT_QUICK_BACKEND or QSG_RHI_BACKEND says what to use
    };
    Kind kind = Kind::Default;
    QString renderer; // what the system's stack called itself, when it was asked
};

// Whether a renderer's name (OpenGL's GL_RENDERER, a graphics adapter's
// description) is one that draws on the processor.
bool isSoftwareRenderer(QStringView renderer);

// The renderer the window would draw with, as the system names it; empty when
// it cannot be asked or fails. Sets `software` when the system itself says so.
// Windows: the default DXGI adapter, asked in this process (cheap).
// Linux: GL_RENDERER of an OpenGL context, asked by a copy of this program
// started with kRendererProbeArgument, so that the driver it loads (Mesa's
// llvmpipe keeps some 34 MiB mapped once loaded) stays out of this process
// when the software renderer is chosen.
QString systemRendererName(bool* software);

// The argument that makes the program print the OpenGL renderer and end
// (main() hands it to runRendererProbe before anything else).
inline constexpr char kRendererProbeArgument[] = "--probe-renderer";
// Prints GL_RENDERER (empty line when there is none) and returns the exit code.
int runRendererProbe(int argc, char** argv);

#ifndef Q_OS_WIN
// Linux keeps the probe's answer in the user's cache folder, so only the
// first start waits for it (some 110 ms); later starts read it and ask again
// in the background for the next one. The answer holds for one key: the
// platform and the settings that make Mesa load another driver.
QString rendererCacheKey();
std::optional<QString> readCachedRenderer(const QString& file, const QString& key);
bool writeCachedRenderer(const QString& file, const QString& key, const QString& renderer);
#endif

// Runs after QGuiApplication exists and before the first window: chooses as
// above and, for Kind::Software, sets the software scene graph.
SceneGraphChoice chooseSceneGraph();

} // namespace nimbrel::host
