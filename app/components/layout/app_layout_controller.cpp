/*
 * Supplies the main layout with what it shows of the session, the route and the notification
 * state. The QML path and the direct constructor both end in bind, which stores the parts and
 * connects the change signals. User-dependent getters hold no copy: they ask the auth provider
 * again at each read, so userChanged is enough to refresh them. A session change also recomputes
 * the active index, because the role decides the menu that the index points into. Notifications
 * are started by rootAttached alone, so a controller built with its parts needs its own call to
 * startNotifications.
 */
#include "app_layout_controller.h"

#include "app_menu.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/unified_notification_service.h"

namespace nimbrel {

AppLayoutController::AppLayoutController(QObject* parent)
    : PageController(parent)
{
}

AppLayoutController::AppLayoutController(AuthProvider* auth, AppRouter* router, NavigationService* navigation,
    ApiService* api, UnifiedNotificationService* hub, QObject* parent)
    : PageController(parent)
{
    bind(auth, router, navigation, api, hub);
}

void AppLayoutController::rootAttached()
{
    // Parts handed in directly stay as they are.
    if (m_bound)
        return;
    MyApp* root = app();
    bind(root->authProvider(), root->router(), root->navigationService(), root->apiService(), root->notificationHub());
    // Dropping the task does not stop it; the coroutine runs on until it ends.
    auto task = startNotifications();
    Q_UNUSED(task);
}

void AppLayoutController::bind(AuthProvider* auth, AppRouter* router, NavigationService* navigation, ApiService* api,
    UnifiedNotificationService* hub)
{
    m_bound = true;
    m_auth = auth;
    m_router = router;
    m_navigation = navigation;
    m_api = api;
    m_hub = hub;
    // m_activeIndex is only the last announced value, used to stay silent when a route change
    // leaves the same item active; the property getter computes afresh.
    const auto refreshActive = [this] {
        const int index = activeIndex();
        if (index != m_activeIndex) {
            m_activeIndex = index;
            Q_EMIT activeIndexChanged();
        }
    };
    if (auth) {
        // Slots run in the order of connection, so bindings hear of the new menu before the new
        // index into it.
        connect(auth, &AuthProvider::changed, this, &AppLayoutController::userChanged);
        connect(auth, &AuthProvider::changed, this, refreshActive);
    }
    if (router)
        connect(router, &AppRouter::locationChanged, this, refreshActive);
    m_activeIndex = activeIndex();
    // Bindings may have read their values while nothing was bound, so both signals are sent
    // without comparing.
    Q_EMIT userChanged();
    Q_EMIT activeIndexChanged();
}

QCoro::Task<> AppLayoutController::startNotifications()
{
    if (m_notificationsStarted || !m_hub)
        co_return;
    // Set before the first wait, so a second call during initialization returns at once. A null
    // hub returns earlier and leaves the flag unset.
    m_notificationsStarted = true;
    // Either object may be destroyed during the wait; both are checked before they are used again.
    QPointer<AppLayoutController> self(this);
    QPointer<UnifiedNotificationService> hub = m_hub;
    try {
        auto task = hub->initialize();
        co_await std::move(task);
    } catch (...) {
        // Notifications are optional; the layout works without them.
        co_return;
    }
    // The call can return without an exception and still leave the hub uninitialized, so its own
    // state decides.
    if (!self || !hub || !hub->isInitialized())
        co_return;
    m_notificationsInitialized = true;
    Q_EMIT notificationsInitializedChanged();
}

QString AppLayoutController::cutName(const QString& name)
{
    // Counted in characters, so a character outside the basic plane is never split.
    const QList<uint> characters = name.toUcs4();
    // A name of 15 characters comes back whole; one of 16 becomes its first 15 plus three dots.
    if (characters.size() <= kNameLimit)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kNameLimit)
        + QStringLiteral("...");
}

QString AppLayoutController::roleLabel(UserRole role)
{
    const QString name = userRoleName(role);
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QUrl AppLayoutController::avatarSource(const QString& avatarUrl, const ApiService* api)
{
    if (avatarUrl.isEmpty())
        return {};
    // The prefix covers "https" as well. Without an API service, a relative path is passed on
    // unresolved.
    if (avatarUrl.startsWith(QLatin1String("http")))
        return QUrl(avatarUrl);
    return QUrl(api ? api->absoluteUrl(avatarUrl) : avatarUrl);
}

QString AppLayoutController::avatarInitial(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
}

std::optional<User> AppLayoutController::user() const
{
    // The guarded pointer turns null when the provider is destroyed, which then reads as signed
    // out.
    return m_auth ? m_auth->user() : std::nullopt;
}

bool AppLayoutController::signedIn() const
{
    return user().has_value();
}

QVariantList AppLayoutController::menu() const
{
    QVariantList out;
    const auto u = user();
    if (!u)
        return out;
    const QList<MenuEntry> entries = AppMenu::menuFor(u->role);
    for (const MenuEntry& e : entries)
        out.append(QVariantMap {
            {QStringLiteral("path"), e.path}, {QStringLiteral("label"), e.label}, {QStringLiteral("icon"), e.icon}});
    return out;
}

int AppLayoutController::activeIndex() const
{
    const auto u = user();
    if (!u || !m_router)
        return -1;
    // Built by the same menuFor call as menu(), so the index fits the list QML shows and the one
    // open() reads.
    return AppMenu::activeIndex(AppMenu::menuFor(u->role), m_router->location());
}

QString AppLayoutController::displayName() const
{
    const auto u = user();
    return u ? cutName(u->name) : QString();
}

QString AppLayoutController::roleLabel() const
{
    const auto u = user();
    return u ? roleLabel(u->role) : QString();
}

QUrl AppLayoutController::avatarSource() const
{
    const auto u = user();
    return u ? avatarSource(u->avatarUrl.value_or(QString()), m_api) : QUrl();
}

QString AppLayoutController::avatarInitial() const
{
    const auto u = user();
    return avatarInitial(u ? u->name : QString());
}

void AppLayoutController::setSidebarCollapsed(bool collapsed)
{
    if (m_sidebarCollapsed == collapsed)
        return;
    m_sidebarCollapsed = collapsed;
    Q_EMIT sidebarCollapsedChanged();
}

void AppLayoutController::open(int index)
{
    // The menu is rebuilt for the current role, so a stale index is checked against today's list;
    // signed out, the list is empty and no index passes.
    const QVariantList items = menu();
    if (index < 0 || index >= items.size() || !m_navigation)
        return;
    m_navigation->navigateTo(items.at(index).toMap().value(QStringLiteral("path")).toString());
}

} // namespace nimbrel
