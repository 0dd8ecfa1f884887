#pragma once

#include <memory>

class QWindow;

namespace nimbrel::host {

// Keeps the window's title bar in the desktop's colour mode: dark when the
// desktop prefers dark, light when it prefers light, untouched when the
// desktop publishes no preference. Applied at once and again on every change.
class TitleBarColorMode {
public:
    static std::unique_ptr<TitleBarColorMode> create();
    virtual ~TitleBarColorMode() = default;

    virtual void attach(QWindow* window) = 0;
};

// The name of the dynamic property that records the last mode applied to a
// window ("dark" or "light"); useful on platforms where the title bar itself
// is out of reach, and to diagnostics.
inline constexpr const char* kTitleBarModeProperty = "nimbrelTitleBarMode";

} // namespace nimbrel::host
