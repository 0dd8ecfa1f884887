/*
 * Learns the name of the OpenGL renderer from a child process, so a graphics driver that crashes
 * or hangs does so outside the real program. systemRendererName() first looks in a two-line cache
 * file (key, then renderer) and otherwise starts a probe and waits for it. The child answers
 * through runRendererProbe(), whose one printed line answerOf() reads back. A cached answer holds
 * only while the key from rendererCacheKey() is unchanged.
 */
#include "platform/scene_graph_choice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#include <cstdio>

namespace nimbrel::host {

namespace {

// Needs a running QGuiApplication. Empty means that no context could be created or made current,
// or that the driver gave no name.
QString openGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    // The surface takes the format the context really got, since makeCurrent() needs the two to be
    // compatible.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

// Empty when the system offers no cache folder. Opening an empty file name then fails, which the
// reader reports as a miss.
QString cacheFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/graphics-renderer");
}

// Starts a copy of this program that names the renderer.
QProcess* startProbe(QObject* parent)
{
    auto* probe = new QProcess(parent);
    probe->setProgram(QCoreApplication::applicationFilePath());
    probe->setArguments({QString::fromLatin1(kRendererProbeArgument)});
    probe->setStandardErrorFile(QProcess::nullDevice());
    probe->start();
    return probe;
}

// The finished probe's answer; none when it failed.
std::optional<QString> answerOf(QProcess* probe)
{
    if (probe->exitStatus() != QProcess::NormalExit || probe->exitCode() != 0)
        return std::nullopt;
    // Only the first line counts, so later output does not end up in the name.
    return QString::fromUtf8(probe->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

QString rendererCacheKey()
{
    // What decides which driver Mesa loads, besides the machine itself.
    QStringList parts {QGuiApplication::platformName()};
    // An unset variable and an empty one give the same part. On X11 with none of them set the key
    // starts "xcb;LIBGL_ALWAYS_SOFTWARE=;GALLIUM_DRIVER=;".
    for (const char* name : {"LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
             "__GLX_VENDOR_LIBRARY_NAME", "QT_XCB_GL_INTEGRATION"})
        parts << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    return parts.join(QLatin1Char(';'));
}

std::optional<QString> readCachedRenderer(const QString& file, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(in.read(4096)).split(QLatin1Char('\n'));
    // A complete file splits into three parts, the last one empty. An empty second line is still a
    // hit: it records a probe that ran well but found no renderer.
    if (lines.size() < 2 || lines.at(0) != key)
        return std::nullopt;
    return lines.at(1);
}

bool writeCachedRenderer(const QString& file, const QString& key, const QString& renderer)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes beside the target and renames on commit(), so a reader sees the old file or
    // the new one, not half of either.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((key + QLatin1Char('\n') + renderer + QLatin1Char('\n')).toUtf8());
    return out.commit();
}

int runRendererProbe(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::printf("%s\n", openGlRenderer().toUtf8().constData());
    std::fflush(stdout);
    // Zero even when the name is empty, which lets the parent tell "no renderer" from a probe that
    // crashed.
    return 0;
}

QString systemRendererName(bool* software)
{
    *software = false;
    const QString file = cacheFile();
    const QString key = rendererCacheKey();
    if (const auto cached = readCachedRenderer(file, key)) {
        // Asked again in the background once the window is up, for the next
        // start: a driver installed (or gone) since is then seen.
        QTimer::singleShot(10000, qApp, [file, key] {
            // Owned by the application, so a probe still running at exit is ended with it.
            QProcess* probe = startProbe(qApp);
            QObject::connect(probe, &QProcess::finished, probe, [probe, file, key] {
                if (const auto answer = answerOf(probe))
                    writeCachedRenderer(file, key, *answer);
                probe->deleteLater();
            });
        });
        return *cached;
    }
    // The first start asks and waits; a stack that hangs does not keep the window waiting long.
    QProcess* probe = startProbe(nullptr);
    const std::unique_ptr<QProcess> owner(probe);
    // The wait is about 3.5 seconds at worst: 3000 ms here, then 500 ms for the killed child to
    // end. The empty result is not cached, so the next start probes again.
    if (!probe->waitForFinished(3000)) {
        probe->kill();
        probe->waitForFinished(500);
        return {};
    }
    const auto answer = answerOf(probe);
    if (!answer)
        return {};
    if (!file.isEmpty())
        writeCachedRenderer(file, key, *answer);
    return *answer;
}

} // namespace nimbrel::host
