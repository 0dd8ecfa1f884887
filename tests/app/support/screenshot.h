#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

class QQuickWindow;

namespace nimbrel::test {

// Shows the window offscreen, lets it draw a frame and returns the picture.
QImage grabAfterFrame(QQuickWindow& window, int settleMs = 50);
// Where the tests write the screenshot `name` (a PNG in the build's
// screenshots folder, which this makes).
QString screenshotPath(const QString& name);
// Same, written to a PNG; false when the picture could not be taken or saved.
bool saveScreenshot(QQuickWindow& window, const QString& file, int settleMs = 50);

} // namespace nimbrel::test
