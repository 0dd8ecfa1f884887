#include "sheet_geometry.h"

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
    const double low = std::min(m_min, m_max);
    return std::clamp(fraction, low, m_max);
}

double SheetGeometry::dragTo(double startFraction, double deltaY, double height) const
{
    if (height <= 0)
        return clamp(startFraction);
    return std::clamp(startFraction - deltaY / height, 0.0, m_max);
}

bool SheetGeometry::shouldDismiss(double fraction) const
{
    return fraction < std::min(m_min, m_max) - kDismissSlack;
}

bool SheetGeometry::contentScrolls(double fraction) const
{
    return fraction >= m_max - kFullyOpenTolerance;
}

} // namespace nimbrel
