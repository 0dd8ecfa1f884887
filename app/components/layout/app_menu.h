#pragma once

#include "models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace nimbrel {

// One entry of the role menu: where it goes, what it says, its symbol (a
// Material Icons name), which active roles see it and where it sorts.
struct MenuEntry {
    QString path;
    QString label;
    QString icon;
    QList<UserRole> roles;
    int order = 0;

    bool operator==(const MenuEntry&) const = default;
};

// The fixed menu of the main layout.
class AppMenu {
public:
    static const QList<MenuEntry>& entries();
    // The entries whose roles hold `role`, by `order` (stable for equal orders).
    static QList<MenuEntry> menuFor(UserRole role);
    // Index of the item whose path equals the location's path (query ignored); -1 when none.
    static int activeIndex(const QList<MenuEntry>& menu, const QString& location);
};

// Size classes by window width.
class ResponsiveHelper {
public:
    enum class DeviceType { Mobile, Tablet, Desktop };

    static constexpr int kTabletFrom = 600;
    static constexpr int kDesktopFrom = 1200;
    // The layout shows the sidebar from this width, the bottom bar below it.
    static constexpr int kSidebarFrom = 768;

    static DeviceType getDeviceType(double width);
    static bool isMobile(double width) { return getDeviceType(width) == DeviceType::Mobile; }
    static bool showsSidebar(double width) { return width >= kSidebarFrom; }
};

} // namespace nimbrel
