#pragma once

#include <QtCore/QElapsedTimer>
#include <QtQuick/QQuickView>

namespace nimbrel::host {

// The one top-level window. It starts hidden at its start geometry and is
// shown by the host once the client's root is in place; it reports its first
// drawn frame once.
class HostWindow : public QQuickView {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Zelvan Nimbrel Scheduler");
    // Start values in logical pixels; the toolkit scales them by the screen's factor.
    static constexpr QRect kStartGeometry {10, 10, 1280, 720};

    explicit HostWindow(QWindow* parent = nullptr);

    bool firstFrameDrawn() const { return m_firstFrameDrawn; }
    // Restores a minimised window and brings it to the front.
    void bringToFront();

Q_SIGNALS:
    void firstFrameReady();

private:
    bool m_firstFrameDrawn = false;
};

} // namespace nimbrel::host
