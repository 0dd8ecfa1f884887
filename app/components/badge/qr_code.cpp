/*
 * Encodes a text as a square matrix of QR modules and draws it as scene graph rectangles that sit
 * on whole device pixels. A new text rebuilds the matrix; changes of text, quiet zone, geometry,
 * window or pixel ratio then recompute the module size, which the paint step reads. Painting
 * records the scene position it drew at, and a check on each frame compares the current position
 * with it to ask for a redraw.
 */
#include "qr_code.h"

#include "utils/logging.h"

#include <QtCore/QDebug>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGNode>
#include <QtQuick/QSGRectangleNode>

#include <qrencode.h>

#include <algorithm>
#include <cmath>

namespace nimbrel {

QrMatrix::QrMatrix(int size, std::vector<bool> modules)
    : m_size(size)
    , m_modules(std::move(modules))
{
    // dark() indexes without a bounds check and relies on this: size 21 needs exactly 441 modules,
    // and a mismatch leaves an empty matrix. The sign is tested first because -1 cast to size_t
    // and squared wraps round to 1, which would match a single module.
    if (m_size < 0 || m_modules.size() != static_cast<std::size_t>(m_size) * static_cast<std::size_t>(m_size)) {
        m_size = 0;
        m_modules.clear();
    }
}

QList<QRect> QrMatrix::darkRuns() const
{
    QList<QRect> runs;
    for (int y = 0; y < m_size; ++y) {
        int x = 0;
        while (x < m_size) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            // The run ends at a light module or at the row's end, so it never spans two rows.
            // Dark, dark, light, dark in row y gives (0, y, 2, 1) and (3, y, 1, 1).
            const int start = x;
            while (x < m_size && dark(x, y))
                ++x;
            runs.append(QRect(start, y, x - start, 1));
        }
    }
    return runs;
}

namespace qr {

QrMatrix moduleMatrix(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 leaves the choice of size to the library. It reads a C string, so the text counts
    // only up to a first NUL byte.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code) {
        qCWarning(lcUi).noquote() << "[QrCode] The text could not be encoded:" << bytes.size() << "bytes";
        return {};
    }
    const int size = code->width;
    std::vector<bool> modules(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0; // the lowest bit: dark
    // The library allocated the code and this function owns it, so it is freed only after the
    // width and modules have been copied out.
    QRcode_free(code);
    return QrMatrix(size, std::move(modules));
}

} // namespace qr

QrCodeItem::QrCodeItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

void QrCodeItem::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    // Empty text skips the encoder, so clearing the code logs no warning. The matrix must be in
    // place before textChanged, which also announces moduleCount.
    m_matrix = text.isEmpty() ? QrMatrix() : qr::moduleMatrix(text);
    update();
    Q_EMIT textChanged();
    _measure();
}

void QrCodeItem::setForeground(const QColor& colour)
{
    if (m_foreground == colour)
        return;
    m_foreground = colour;
    update();
    Q_EMIT foregroundChanged();
}

void QrCodeItem::setBackground(const QColor& colour)
{
    if (m_background == colour)
        return;
    m_background = colour;
    update();
    Q_EMIT backgroundChanged();
}

void QrCodeItem::setQuietZone(int modules)
{
    // Clamped before the comparison, so that setting -3 on a zone of 0 counts as no change.
    modules = std::max(0, modules);
    if (m_quietZone == modules)
        return;
    m_quietZone = modules;
    update();
    Q_EMIT quietZoneChanged();
    _measure();
}

int QrCodeItem::modulePixelsFor(double sidePixels, int modules, int quietZone)
{
    if (modules <= 0 || sidePixels <= 0)
        return 0;
    // The quiet zone counts on both sides: 168 device pixels for 25 modules with a zone of 2 give
    // 168 / 29 = 5.79, so 5 pixels a module.
    return static_cast<int>(std::floor(sidePixels / (modules + 2 * quietZone)));
}

void QrCodeItem::_measure()
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int pixels = modulePixelsFor(std::min(width(), height()) * ratio, m_matrix.size(), m_quietZone);
    // A small resize often leaves the whole number as it was and sends no signal. The callers ask
    // for a repaint themselves, since the code's position may still change.
    if (pixels == m_modulePixels)
        return;
    m_modulePixels = pixels;
    Q_EMIT modulePixelsChanged();
}

void QrCodeItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move changes where the device pixels fall.
    update();
    _measure();
}

void QrCodeItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        _watchWindow(value.window);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        update();
        _measure();
    }
}

void QrCodeItem::_watchWindow(QQuickWindow* window)
{
    // The old window's connection goes first, or its frames would keep prompting an item that has
    // left it.
    disconnect(m_frames);
    m_frames = {};
    if (!window)
        return;
    // Before each frame's synchronisation, on this item's thread.
    m_frames = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        // mapToScene() takes in the position of every ancestor. The repaint stores the new origin,
        // so the test turns false again and a resting item is not redrawn on each frame.
        if (mapToScene(QPointF(0, 0)) != m_drawnOrigin)
            update();
    });
}

QSGNode* QrCodeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* view = window();
    if (!view) {
        // The old node belongs to this method once it is passed in, so returning null means
        // deleting it here.
        delete old;
        return nullptr;
    }
    // Everything is drawn again: the code changes rarely and is a few
    // hundred rectangles at most. The rectangles hang under a transform node
    // (an identity): Qt Quick's software renderer places nodes added later
    // by their parent's recorded state, which it keeps for transform nodes
    // but not for plain ones, and would draw them at the window's corner.
    auto* root = old ? static_cast<QSGTransformNode*>(old) : new QSGTransformNode;
    while (QSGNode* child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }

    if (m_background.alpha() > 0) {
        QSGRectangleNode* fill = view->createRectangleNode();
        fill->setRect(boundingRect());
        fill->setColor(m_background);
        root->appendChildNode(fill);
    }

    const double ratio = view->effectiveDevicePixelRatio();
    // Stored before the early return below, so that the frame check settles even when there are no
    // modules to draw.
    m_drawnOrigin = mapToScene(QPointF(0, 0));
    const int modules = m_matrix.size();
    const double widthPx = width() * ratio;
    const double heightPx = height() * ratio;
    // Measured on the GUI thread, which waits while the nodes are made.
    const int pixels = m_modulePixels;
    if (pixels == 0)
        return root;

    // The code's corner on a whole device pixel of the window.
    const QPointF origin = m_drawnOrigin * ratio;
    const int side = pixels * modules;
    // Rounding happens in window pixels, and the item's origin is then taken off again. With the
    // origin at 10.4, a width of 168 and a side of 125, 10.4 + 21.5 = 31.9 rounds to 32, so left
    // is 21.6 and the code starts on pixel 32.
    const double left = std::round(origin.x() + (widthPx - side) / 2) - origin.x();
    const double top = std::round(origin.y() + (heightPx - side) / 2) - origin.y();
    const QList<QRect> runs = m_matrix.darkRuns();
    for (const QRect& run : runs) {
        QSGRectangleNode* rect = view->createRectangleNode();
        // Edges are worked out in device pixels and divided by the ratio last, because nodes take
        // logical units.
        rect->setRect(QRectF((left + run.x() * pixels) / ratio, (top + run.y() * pixels) / ratio,
            run.width() * pixels / ratio, pixels / ratio));
        rect->setColor(m_foreground);
        root->appendChildNode(rect);
    }
    return root;
}

} // namespace nimbrel
