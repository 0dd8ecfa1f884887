/*
 * Computes where a draggable bottom sheet rests and how far its content scrolls. The range setters
 * accept any order, so clamp() and shouldDismiss() use the smaller of the two bounds as the lower
 * one.
 */
#include "sheet_geometry.h"

#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

#include <algorithm>

namespace nimbrel {

SheetGeometry::SheetGeometry(QObject* parent)
    : QObject(parent)
{
}

void SheetGeometry::setMinFraction(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_min)
        return;
    m_min = value;
    Q_EMIT rangeChanged();
}

void SheetGeometry::setMaxFraction(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_max)
        return;
    m_max = value;
    Q_EMIT rangeChanged();
}

double SheetGeometry::clamp(double fraction) const
{
    // std::clamp needs low <= high; with a minimum above the maximum, every size becomes the
    // maximum.
    const double low = std::min(m_min, m_max);
    return std::clamp(fraction, low, m_max);
}

double SheetGeometry::dragTo(double startFraction, double deltaY, double height) const
{
    if (height <= 0)
        return clamp(startFraction);
    // Dragging 100 pixels down in a height of 500 takes 0.6 to 0.4.
    return std::clamp(startFraction - deltaY / height, 0.0, m_max);
}

bool SheetGeometry::shouldDismiss(double fraction) const
{
    // With a minimum of 0.5, letting go below 0.42 dismisses.
    return fraction < std::min(m_min, m_max) - kDismissSlack;
}

bool SheetGeometry::contentScrolls(double fraction) const
{
    return fraction >= m_max - kFullyOpenTolerance;
}

double SheetGeometry::scrolledY(double contentY, double minY, double maxY, QPointF pixelDelta, QPointF angleDelta)
{
    const double lineHeight = 20;
    // Pixel deltas win over angles; a 120 notch at 3 lines gives 60 pixels.
    const double step = !pixelDelta.isNull()
        ? pixelDelta.y()
        : angleDelta.y() / 120.0 * QGuiApplication::styleHints()->wheelScrollLines() * lineHeight;
    // Content shorter than its view has maxY below minY and stays at minY.
    return std::clamp(contentY - step, minY, std::max(minY, maxY));
}

bool SheetGeometry::scrollContent(QObject* flickable, QPointF pixelDelta, QPointF angleDelta) const
{
    if (!flickable)
        return false;
    const auto number = [flickable](const char* name) { return flickable->property(name).toDouble(); };
    const double contentY = number("contentY");
    const double minY = number("originY") - number("topMargin");
    const double maxY = number("originY") + number("contentHeight") + number("bottomMargin") - number("height");
    const double y = scrolledY(contentY, minY, maxY, pixelDelta, angleDelta);
    // Already at the end, so the turn moved nothing.
    if (y == contentY)
        return false;
    flickable->setProperty("contentY", y);
    return true;
}

} // namespace nimbrel
