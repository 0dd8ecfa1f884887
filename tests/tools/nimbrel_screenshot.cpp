// Renders one page of the client offscreen to PNG, in the light or dark theme
// (or both) at a given size:
//   nimbrel-screenshot --page LandingScreen [--theme light|dark|both] [--size 1280x720] [--out DIR]
// Writes DIR/<page>-<theme>-<w>x<h>.png and prints each path.

#include "screenshot.h"
#include "test_root.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickView>

#include <cstdio>

// Returns 2 for unusable arguments, 1 if at least one theme failed to load or save, and 0
// otherwise.
int main(int argc, char** argv)
{
    // Must precede the QGuiApplication, whose constructor picks the platform plugin. It also
    // replaces any value set in the environment.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("page"), QStringLiteral("QML file of the module, without .qml"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("light, dark or both"), QStringLiteral("theme"),
        QStringLiteral("both")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("WxH in logical pixels"), QStringLiteral("size"),
        QStringLiteral("1280x720")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir"),
        QStringLiteral(NIMBREL_SCREENSHOT_DIR)});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("ms to wait after the first frame"),
        QStringLiteral("ms"), QStringLiteral("300")});
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    const QString page = parser.value(QStringLiteral("page"));
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    // "1280x720" splits into two parts; "1280" gives one and "1x2x3" three, and both end in the
    // usage text.
    if (page.isEmpty() || size.size() != 2) {
        std::fprintf(
            stderr, "usage: nimbrel-screenshot --page Name [--theme light|dark|both] [--size WxH] [--out DIR]\n");
        return 2;
    }
    const QString theme = parser.value(QStringLiteral("theme"));
    QStringList themes = theme == QLatin1String("both") ? QStringList {QStringLiteral("light"), QStringLiteral("dark")}
                                                        : QStringList {theme};

    int failures = 0;
    for (const QString& t : themes) {
        nimbrel::test::TestRoot::Options options;
        options.storedDarkTheme = t == QLatin1String("dark");
        // Each theme gets its own root and view, so the second picture does not reuse the first
        // one's objects. The view is declared after the root and is therefore destroyed before it.
        nimbrel::test::TestRoot root(options);
        QQuickView view;
        view.resize(size.at(0).toInt(), size.at(1).toInt());
        if (!root.load(view, page + QStringLiteral(".qml"))) {
            ++failures;
            // A page that fails to load does not stop the remaining theme.
            continue;
        }
        // The four values go into one arg() call, which substitutes them in a single pass, so a
        // "%2" inside the page name would stay as it is.
        const QString file = QDir(parser.value(QStringLiteral("out")))
                                 .filePath(QStringLiteral("%1-%2-%3x%4.png").arg(page, t, size.at(0), size.at(1)));
        // The path is printed only after a successful save, so standard output lists just the
        // pictures written.
        if (nimbrel::test::saveScreenshot(view, file, parser.value(QStringLiteral("settle")).toInt()))
            std::printf("%s\n", qPrintable(file));
        else
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
