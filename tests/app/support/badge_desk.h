#pragma once

// A page holding a visitor's access badge with the share and print sheets,
// as the routed client holds them, over this desktop's own sharing and
// printing facilities (the host's): for the badge's tests. Header only: the
// tests that use it link the host's parts.

#include "components/badge/access_badge_controller.h"
#include "find_item.h"
#include "platform/linux/client_share_sheet.h"
#include "platform/linux/cups_document_printer.h"
#include "platform/platform_registry.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace nimbrel::test {

// A page with a button that had the keyboard, the badge, and the share and
// print sheets as the routed client holds them.
inline const QByteArray kBadgeHarness = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    IconButton { objectName: "origin"; x: 24; y: 24; symbol: "arrow_back"; tip: "Back" }
    AccessBadge {
        objectName: "badge"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 88
        visitorName: "Ada Lovelace"
        position: "Chief Technology Officer"
        personId: "p-123"
        company: "Analytical Engines Ltd"
        visitDate: "2026-12-14"
        startTime: "09:00"
        duration: "THREE_HOURS"
        bookingId: "64f1c2a9e8b7d6c5b4a39281"
        dark: Theme.current.isDark
    }
    ShareSheetHost { anchors.fill: parent }
    PrintSheetHost { anchors.fill: parent }
}
)";

struct BadgeDesk {
    // `facilities`: this desktop's sharing and printing, or none.
    explicit BadgeDesk(std::optional<bool> dark = std::nullopt, bool facilities = true)
    {
        if (facilities) {
            registry.add(std::make_unique<host::ClientShareSheet>());
            registry.add(std::make_unique<host::CupsDocumentPrinter>());
        }
        root = std::make_unique<test::TestRoot>(test::TestRoot::Options {dark, 0,
            {QStringLiteral("--web-app-url"), QStringLiteral("https://visit.example.com/"),
                QStringLiteral("--venue-city"), QStringLiteral("Lisbon")},
            &registry, nullptr});
    }

    bool show(int w = 1280, int h = 720)
    {
        if (!root->loadQml(view, kBadgeHarness))
            return false;
        view.resize(w, h);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            return false;
        item("origin")->forceActiveFocus();
        return item("origin")->hasActiveFocus();
    }

    QQuickItem* item(const char* name) const { return test::findItem(view.contentItem(), QString::fromLatin1(name)); }
    // Popups live in the window's overlay, which is in the content item too.
    QObject* preview() const { return badge()->property("preview").value<QObject*>(); }
    QQuickItem* badge() const { return item("badge"); }
    AccessBadgeController* controller() const
    {
        return qobject_cast<AccessBadgeController*>(badge()->property("controller").value<QObject*>());
    }
    QString focused() const { return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString(); }
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(root->root());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    ToastNotification::ToastType lastToastType() const { return ToastNotification::forRoot(root->root())->typeAt(0); }
    bool sheetStands(const char* name) const
    {
        QQuickItem* sheet = item(name);
        return sheet && !sheet->property("closing").toBool()
            && qAbs(sheet->property("fraction").toDouble() - sheet->property("openFraction").toDouble()) < 1e-6;
    }
    bool previewOpen() const { return preview()->property("opened").toBool(); }

    platform::PlatformRegistry registry;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
};

} // namespace nimbrel::test
