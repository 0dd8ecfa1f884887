#pragma once

#include "facility.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

namespace nimbrel::platform {

// Facts about the screen that shows the application window.
class ScreenInfo : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::ScreenInformation;

    // Size of the screen in logical pixels.
    virtual QSize logicalSize() const = 0;
    // Area not covered by panels and docks, in logical pixels.
    virtual QRect availableGeometry() const = 0;
    // Physical pixels per logical pixel (1.5 at 150 % scale).
    virtual double devicePixelRatio() const = 0;
};

} // namespace nimbrel::platform
