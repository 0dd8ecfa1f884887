#include "host_window.h"

#include "platform/common/qt_facilities.h"

namespace nimbrel::host {

HostWindow::HostWindow(QWindow* parent)
    : QQuickView(parent)
{
    setTitle(kTitle);
    setGeometry(kStartGeometry);
    setColor(Qt::white); // the splash is white: no dark flash before its first frame
    setResizeMode(QQuickView::SizeRootObjectToView);
    connect(
        this, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_firstFrameDrawn)
                return;
            m_firstFrameDrawn = true;
            Q_EMIT firstFrameReady();
        },
        Qt::QueuedConnection);
}

void HostWindow::bringToFront()
{
    QtWindowManager::bringToFront(this);
}

} // namespace nimbrel::host
