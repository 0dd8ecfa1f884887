/*
 * Chooses the menu entries for a role, finds the active one for a location, and sorts window
 * widths into size classes. The entries live in one static table; menuFor copies out those of a
 * role and sorts them, and activeIndex searches such a list. An index therefore has meaning only
 * together with the menu it was computed from. The width helper is independent of the menu and
 * keeps no state.
 */
#include "app_menu.h"

#include <algorithm>

namespace nimbrel {

const QList<MenuEntry>& AppMenu::entries()
{
    using R = UserRole;
    // An entry has a single order for all its roles, so a page that sorts differently by role
    // needs separate rows: Events is 1 for USER but 3 for ADMIN. Support shares one row, and its
    // 999 keeps it last.
    static const QList<MenuEntry> table {
        {QStringLiteral("/app/schedule"), QStringLiteral("Events"), QStringLiteral("event"), {R::USER}, 1},
        {QStringLiteral("/app/rooms"), QStringLiteral("Rooms"), QStringLiteral("meeting_room"), {R::USER}, 2},
        {QStringLiteral("/app/my-visits"), QStringLiteral("My Bookings"), QStringLiteral("event_note"), {R::USER}, 3},
        {QStringLiteral("/app/dashboard"), QStringLiteral("Dashboard"), QStringLiteral("dashboard"), {R::MANAGER}, 1},
        {QStringLiteral("/app/pending"), QStringLiteral("Pending"), QStringLiteral("pending_actions"), {R::MANAGER}, 2},
        {QStringLiteral("/app/agenda"), QStringLiteral("Agenda"), QStringLiteral("timeline"), {R::MANAGER}, 3},
        {QStringLiteral("/app/users"), QStringLiteral("Users"), QStringLiteral("people"), {R::MANAGER}, 4},
        {QStringLiteral("/app/dashboard"), QStringLiteral("Dashboard"), QStringLiteral("dashboard"), {R::ADMIN}, 1},
        {QStringLiteral("/app/pending"), QStringLiteral("Pending"), QStringLiteral("pending_actions"), {R::ADMIN}, 2},
        {QStringLiteral("/app/schedule"), QStringLiteral("Events"), QStringLiteral("event"), {R::ADMIN}, 3},
        {QStringLiteral("/app/agenda"), QStringLiteral("Agenda"), QStringLiteral("timeline"), {R::ADMIN}, 4},
        {QStringLiteral("/app/rooms"), QStringLiteral("Rooms"), QStringLiteral("meeting_room"), {R::ADMIN}, 5},
        {QStringLiteral("/app/users"), QStringLiteral("Users"), QStringLiteral("people"), {R::ADMIN}, 6},
        {QStringLiteral("/app/audit"), QStringLiteral("Audit"), QStringLiteral("history"), {R::ADMIN}, 7},
        {QStringLiteral("/app/support"), QStringLiteral("Support"), QStringLiteral("support_agent"),
            {R::ADMIN, R::MANAGER, R::USER}, 999},
    };
    return table;
}

QList<MenuEntry> AppMenu::menuFor(UserRole role)
{
    QList<MenuEntry> menu;
    for (const MenuEntry& e : entries())
        if (e.roles.contains(role))
            menu << e;
    std::stable_sort(
        menu.begin(), menu.end(), [](const MenuEntry& a, const MenuEntry& b) { return a.order < b.order; });
    return menu;
}

int AppMenu::activeIndex(const QList<MenuEntry>& menu, const QString& location)
{
    // Both "/app/rooms?day=2" and "/app/rooms#top" are cut to "/app/rooms". The comparison is
    // exact, so "/app/rooms/5" matches no entry and gives -1.
    const QString path = location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    for (qsizetype i = 0; i < menu.size(); ++i)
        if (menu.at(i).path == path)
            return static_cast<int>(i);
    return -1;
}

ResponsiveHelper::DeviceType ResponsiveHelper::getDeviceType(double width)
{
    // Lower bounds are inclusive: 599.5 is Mobile, 600 is Tablet and 1200 is Desktop. The sidebar
    // limit is separate, so a width of 700 is Tablet yet shows no sidebar.
    if (width < kTabletFrom)
        return DeviceType::Mobile;
    if (width >= kDesktopFrom)
        return DeviceType::Desktop;
    return DeviceType::Tablet;
}

} // namespace nimbrel
