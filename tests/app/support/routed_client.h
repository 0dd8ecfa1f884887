/*
 * Brings up the client's real interface in a window and offers the steps a notification test
 * needs. The constructor readies the hub, builds the TestRoot around it and loads the QML into the
 * view; after that signIn() comes first, then openSheet(), then card(). The helpers look items up
 * by objectName on each use instead of keeping pointers, because pages and sheets come and go.
 * Most waits are bounded and report a timeout as false or null, leaving the verdict to the test.
 */
#pragma once

#include "await.h"
#include "components/notifications/notifications_drawer_controller.h"
#include "demo_accounts.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_service.h"
#include "services/unified_notification_service.h"
#include "test_root.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

namespace nimbrel::test {

// A whole client against a server, with its own notification hub: the routed
// pages (RoutedApp.qml) or the whole window (MyApp.qml, with the message bar),
// its header bell, notifications sheet and cards.
struct RoutedClient {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // view goes before the root that loaded it, and the hub, which the root was given by pointer,
    // goes last.
    UnifiedNotificationService hub;
    std::unique_ptr<TestRoot> root;
    QQuickView view;
    PageDriver pages {&view};

    RoutedClient(const QUrl& server, bool dark, const QString& rootFile = QStringLiteral("RoutedApp.qml"))
    {
        // Finished before the root is built, so the client meets a hub that is already
        // initialized.
        await(hub.initialize());
        TestRoot::Options options;
        options.storedDarkTheme = dark;
        options.splashMs = 50;
        options.arguments = {QStringLiteral("--server-url"), server.toString()};
        options.hub = &hub;
        root = std::make_unique<TestRoot>(options);
        view.resize(1280, 800);
        // A constructor has no result to return, so a page that fails to load ends the whole test
        // program here.
        if (!root->load(view, rootFile))
            qFatal("%s did not load", qPrintable(rootFile));
        view.show();
    }

    MyApp* app() const { return root->root(); }
    ApiService* api() const { return app()->apiService(); }
    QQuickItem* item(const QString& name) const { return pages.item(name); }
    // The text shown on the bell's badge; a hidden badge and a missing one both read as empty.
    QString badge() const
    {
        QQuickItem* badge = item(QStringLiteral("notificationBadge"));
        return badge && badge->isVisible() ? item(QStringLiteral("notificationBadgeText"))->property("text").toString()
                                           : QString();
    }
    NotificationsDrawerController* sheet() const
    {
        QQuickItem* drawer = item(QStringLiteral("notificationsDrawer"));
        return drawer ? drawer->findChild<NotificationsDrawerController*>() : nullptr;
    }
    // The server's unread count for this account.
    int serverUnread() const { return await(api()->getNotifications(1, 0, false)).unreadCount.value_or(-1); }

    bool signIn(const DemoAccount& account)
    {
        // Lets the provider finish any loading under way before logging in, so the two do not
        // overlap.
        AuthProvider* auth = app()->authProvider();
        if (!QTest::qWaitFor([&] { return !auth->isLoading(); }, 10000))
            return false;
        await(auth->login(account.name, account.password));
        // Worked out after the login, as the start page depends on the user. The login's own
        // result is not looked at: a refused one shows as the wait below running out.
        const QString start = AppRouter::startPage(auth->user());
        return QTest::qWaitFor(
            [&] { return app()->router()->location() == start && item(QStringLiteral("notificationBell")); }, 5000);
    }

    // Presses the bell and waits until the sheet stands open with its first page.
    bool openSheet()
    {
        if (!pages.click(QStringLiteral("notificationBell")))
            return false;
        return QTest::qWaitFor(
            [&] {
                QQuickItem* s = item(QStringLiteral("notificationsSheet"));
                // The sheet slides, so its fraction is compared with a tolerance: 0.7495 counts as
                // open, 0.74 is still on the way.
                return s && qAbs(s->property("fraction").toDouble() - 0.75) < 0.001 && sheet() && !sheet()->loading();
            },
            5000);
    }

    // The card of that notification, once the list has made it.
    QQuickItem* card(const QString& id) const
    {
        // Set from inside the polling lambda, which ends the wait on a match; it stays null when
        // no such card turns up within three seconds.
        QQuickItem* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QQuickItem* list = item(QStringLiteral("notificationsList"));
                if (!list)
                    return false;
                // A list view parents its delegates to its contentItem, not to itself, so the
                // cards are looked for there.
                const auto children = list->property("contentItem").value<QQuickItem*>()->childItems();
                for (QQuickItem* c : children) {
                    if (c->objectName() == QLatin1String("notificationCard")
                        && c->property("notificationId").toString() == id)
                        return (found = c) != nullptr;
                }
                return false;
            },
            3000);
        return found;
    }
};

} // namespace nimbrel::test
