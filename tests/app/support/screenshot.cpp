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
    QDir().mkpath(QStringLiteral(NIMBREL_SCREENSHOT_DIR));
    return QStringLiteral(NIMBREL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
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
