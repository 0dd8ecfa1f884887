#pragma once

#include "models/user.h"
#include "screens/page_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class ApiService;
class AppRouter;
class AuthProvider;
class NavigationService;
class UnifiedNotificationService;

// The state of the main layout: the role menu and its active item, the user
// chip, the sidebar switch, and the one-time start of notifications. It
// follows the session holder and the router; the layout's QML binds to it.
class AppLayoutController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY userChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY userChanged)
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY userChanged)
    Q_PROPERTY(QString avatarInitial READ avatarInitial NOTIFY userChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool notificationsInitialized READ notificationsInitialized NOTIFY notificationsInitializedChanged)

public:
    static constexpr int kNameLimit = 15;
    static constexpr int kSidebarExpanded = 205;
    static constexpr int kSidebarCollapsed = 64;

    explicit AppLayoutController(QObject* parent = nullptr);
    // For tests and hosts without QML: the parts given directly.
    AppLayoutController(AuthProvider* auth, AppRouter* router, NavigationService* navigation, ApiService* api,
        UnifiedNotificationService* hub, QObject* parent = nullptr);

    // The name as the chip shows it: its first 15 characters and "..." when longer.
    static QString cutName(const QString& name);
    // "Admin", "Manager", "User".
    static QString roleLabel(UserRole role);
    // Where an avatar loads from, for the header and the profile sheet alike: "http…"
    // unchanged, anything else behind the server base URL; empty when there is no avatar.
    static QUrl avatarSource(const QString& avatarUrl, const ApiService* api);
    // The fallback: the name's first character in upper case, or "U".
    static QString avatarInitial(const QString& name);

    bool signedIn() const;
    QVariantList menu() const;
    int activeIndex() const;
    QString displayName() const;
    QString roleLabel() const;
    QUrl avatarSource() const;
    QString avatarInitial() const;
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    bool notificationsInitialized() const { return m_notificationsInitialized; }

    // Goes to the path of a menu item.
    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void toggleSidebar() { setSidebarCollapsed(!m_sidebarCollapsed); }

    // Starts notifications once per layout; failures are ignored, nothing is retried.
    QCoro::Task<> startNotifications();

Q_SIGNALS:
    void userChanged();
    void activeIndexChanged();
    void sidebarCollapsedChanged();
    void notificationsInitializedChanged();

protected:
    void rootAttached() override;

private:
    void bind(AuthProvider* auth, AppRouter* router, NavigationService* navigation, ApiService* api,
        UnifiedNotificationService* hub);
    std::optional<User> user() const;

    QPointer<AuthProvider> m_auth;
    QPointer<AppRouter> m_router;
    QPointer<NavigationService> m_navigation;
    QPointer<ApiService> m_api;
    QPointer<UnifiedNotificationService> m_hub;
    bool m_sidebarCollapsed = false;
    bool m_notificationsInitialized = false;
    bool m_notificationsStarted = false;
    bool m_bound = false;
    int m_activeIndex = -1;
};

} // namespace nimbrel
