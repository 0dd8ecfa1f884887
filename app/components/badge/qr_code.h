#pragma once

// QR codes drawn from their modules: the matrix (libqrencode, error
// correction level M), and an item that draws it with each module a whole
// number of device pixels.

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <vector>

namespace nimbrel {

// The modules of one QR code, `size` × `size`, row by row; empty when the
// text could not be encoded (too long for any version).
class QrMatrix {
public:
    QrMatrix() = default;
    QrMatrix(int size, std::vector<bool> modules);

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool dark(int x, int y) const
    {
        return m_modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size) + static_cast<std::size_t>(x)];
    }
    // The dark modules joined into horizontal runs, in module units: one
    // rectangle one module high for each run of dark modules in a row.
    QList<QRect> darkRuns() const;

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};

namespace qr {

// The matrix of `text` as UTF-8 in 8-bit mode, at the smallest version that
// holds it with error correction level M.
QrMatrix moduleMatrix(const QString& text);

} // namespace qr

// Draws the QR code of `text` in `foreground` on `background` (which fills
// the whole item). The module size is the largest whole number of device
// pixels that fits the code and a quiet zone of `quietZone` modules on each
// side into the item's shorter side, and the code is centred on whole device
// pixels, so no module is ever blurred by scaling.
//   QrCodeItem { width: 112; height: 112; text: controller.ticketData
//                foreground: palette.qrModule; background: palette.qrTile }
class QrCodeItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY foregroundChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(int quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged)
    // Modules a side (0 when nothing is drawn) and the module's size in
    // device pixels as last drawn.
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
    Q_PROPERTY(int modulePixels READ modulePixels NOTIFY modulePixelsChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor foreground() const { return m_foreground; }
    void setForeground(const QColor& colour);
    QColor background() const { return m_background; }
    void setBackground(const QColor& colour);
    int quietZone() const { return m_quietZone; }
    void setQuietZone(int modules);
    int moduleCount() const { return m_matrix.size(); }
    int modulePixels() const { return m_modulePixels; }

    // The module size in device pixels for a side of `sidePixels` device
    // pixels: the largest whole number that fits, 0 when none does.
    static int modulePixelsFor(double sidePixels, int modules, int quietZone);

Q_SIGNALS:
    void textChanged();
    void foregroundChanged();
    void backgroundChanged();
    void quietZoneChanged();
    void modulePixelsChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // The module size for the item's current size, device pixel ratio and
    // code; told when it changes.
    void _measure();
    // Follows the window's frames: a move of an ancestor moves the code off
    // its whole device pixels, and this item hears of no such move.
    void _watchWindow(QQuickWindow* window);

    QString m_text;
    QrMatrix m_matrix;
    QMetaObject::Connection m_frames;
    QPointF m_drawnOrigin; // in the scene, as last drawn
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
    int m_quietZone = 2;
    int m_modulePixels = 0;
};

} // namespace nimbrel
