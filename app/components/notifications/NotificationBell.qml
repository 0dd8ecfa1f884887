pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The header's bell: the unread count as a red badge ("99+" from 100 on) and,
// when pressed, the notifications sheet over the whole window (opening at 75 %
// of its height, draggable between 50 % and 90 %).
AbstractButton {
    id: bell
    objectName: "notificationBell"

    // The open sheet, if any.
    property Item openSheet: null
    readonly property color iconColor: Theme.current.foreground

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: "Notifications"
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "Notifications"

    NotificationBellController {
        id: controller
        objectName: "notificationBellController"
    }

    // The sheet goes into the window's root item: over every page and routed
    // sheet, under the root's toast layer.
    function showSheet() {
        if (openSheet)
            return
        const top = bell.Window.contentItem
        if (!top)
            return
        let host = bell
        while (host.parent && host.parent !== top)
            host = host.parent
        openSheet = sheetComponent.createObject(host)
    }

    onClicked: showSheet()
    Component.onDestruction: if (openSheet) openSheet.destroy()

    background: Rectangle {
        radius: 20
        color: bell.hovered ? Theme.current.hover : "transparent"
    }

    contentItem: Text {
        objectName: "notificationBellSymbol"
        text: "notifications_none"
        font.family: "Material Icons"
        font.pixelSize: 24
        color: bell.iconColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // The badge takes no input: a press on it is a press on the bell.
    Rectangle {
        id: badge
        objectName: "notificationBadge"
        visible: controller.badgeVisible
        x: bell.width - width + 2
        y: 2
        height: 18
        width: Math.max(height, badgeText.implicitWidth + 8)
        radius: height / 2
        color: Theme.current.danger
        border.width: 1.5
        border.color: Theme.current.appBarBackground

        Text {
            id: badgeText
            objectName: "notificationBadgeText"
            anchors.centerIn: parent
            text: controller.badgeText
            color: Theme.current.onDanger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 10
            font.bold: true
        }
    }

    Component {
        id: sheetComponent

        BottomSheet {
            id: notificationsSheet
            objectName: "notificationsSheet"
            anchors.fill: parent
            // Above the pages and routed sheets, below the toasts (10000).
            z: 5000
            openFraction: 0.75
            minFraction: 0.5
            maxFraction: 0.9
            onClosed: {
                if (bell.openSheet === notificationsSheet)
                    bell.openSheet = null
                destroy()
            }
            Component.onCompleted: open()

            NotificationsDrawer {
                anchors.fill: parent
                sheet: notificationsSheet
                onClose: notificationsSheet.close()
            }
        }
    }
}
