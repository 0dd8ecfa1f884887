#pragma once

#include "facility.h"

#include <QtCore/QRect>
#include <QtCore/QString>

namespace nimbrel::platform {

// Control over the one top-level window that the host owns.
class WindowManager : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::WindowManagement;

    virtual QString title() const = 0;
    // Logical-pixel geometry of the client area.
    virtual QRect geometry() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isVisible() const = 0;
    // Restores a minimised window and brings it to the front.
    virtual void bringToFront() = 0;
    virtual void minimize() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
};

} // namespace nimbrel::platform
