#include "screenshot.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace nimbrel::test {

QImage grabAfterFrame(QQuickWindow& window, int settleMs)
{
    if (!window.isVisible())
        window.show();
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    swapped.wait(2000);
    QTest::qWait(settleMs); // let animations started by the first frame settle
    return window.grabWindow();
}

QString screenshotPath(const QString& name)
{
    // NIMBREL_SCREENSHOT_DIR in the environment sends a run's pictures
    // elsewhere (the same tests drawn with another scene graph, say).
    const QString folder = qEnvironmentVariableIsEmpty("NIMBREL_SCREENSHOT_DIR")
        ? QStringLiteral(NIMBREL_SCREENSHOT_DIR)
        : qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

bool saveScreenshot(QQuickWindow& window, const QString& file, int settleMs)
{
    const QImage image = grabAfterFrame(window, settleMs);
    if (image.isNull())
        return false;
    QDir().mkpath(QFileInfo(file).absolutePath());
    return image.save(file);
}

} // namespace nimbrel::test
