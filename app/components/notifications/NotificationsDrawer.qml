import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbrel.App

// The notifications sheet's content: a header with the close control, the
// title and "Mark all read" while something is unread; below it the list in
// display order with its footer, or the loading, error or empty state. Pull
// the list down past its top to load the first page again. Tap a card to mark
// it read; swipe it to the left to delete it.
Item {
    id: drawer
    objectName: "notificationsDrawer"
    Accessible.role: Accessible.Pane
    Accessible.name: "Notifications"

    // The sheet holding this content: its drag and the list's scrolling work together.
    property BottomSheet sheet: null
    // Starts loading as soon as it is made.
    property alias autoStart: controller.autoStart
    readonly property alias controller: controller
    signal close()

    readonly property bool dark: Theme.current.isDark
    readonly property color mutedText: Theme.current.textSubtle
    readonly property color lineColor: Theme.current.divider

    NotificationsDrawerController {
        id: controller
        objectName: "notificationsController"
    }

    Binding {
        target: drawer.sheet
        property: "scrollTarget"
        value: list
        when: drawer.sheet !== null
    }

    SheetHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Notifications"
        onCloseClicked: drawer.close()

        IconButton {
            id: markAll
            objectName: "markAllReadButton"
            visible: controller.hasUnread
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            symbol: "done_all"
            tip: "Mark all read"
            symbolColor: Theme.current.primary
            onClicked: controller.markAllAsRead()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        readonly property string state_: controller.loading ? "loading"
                                         : controller.hasError ? "error"
                                         : controller.count === 0 ? "empty" : "list"

        ListView {
            id: list
            objectName: "notificationsList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            topMargin: 12
            bottomMargin: 16
            spacing: 8
            clip: true
            model: controller.model
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            opacity: body.state_ === "list" ? 1 : 0

            // Pulled down past the top far enough: the first page again.
            readonly property real pullDistance: Math.max(0, -(contentY - originY + topMargin))
            readonly property bool pulledEnough: pullDistance > 72
            onDragEnded: if (pulledEnough) controller.reload()

            add: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
            }
            displaced: Transition {
                NumberAnimation { property: "y"; duration: 180; easing.type: Easing.OutCubic }
            }
            move: Transition {
                NumberAnimation { property: "y"; duration: 180; easing.type: Easing.OutCubic }
            }

            delegate: NotificationCard {
                width: ListView.view.width
            }

            // The footer is made by the list; it gets its state here.
            footer: NotificationsListFooter {}
            onFooterItemChanged: {
                if (footerItem) {
                    footerItem.controller = controller
                    footerItem.width = Qt.binding(() => list.width)
                }
            }
        }

        // The pull indicator above the list's top.
        BusyIndicator {
            objectName: "pullRefreshIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.min(list.pullDistance, 96) / 2 - height / 2
            width: 28
            height: 28
            visible: list.pullDistance > 8 && body.state_ === "list"
            running: list.pulledEnough
            opacity: Math.min(1, list.pullDistance / 72)
        }

        BusyIndicator {
            objectName: "notificationsLoading"
            anchors.centerIn: parent
            visible: body.state_ === "loading"
            running: visible
        }

        Column {
            objectName: "notificationsError"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            visible: body.state_ === "error"

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "error_outline"
                font.family: "Material Icons"
                font.pixelSize: 48
                color: Theme.current.error
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Error loading notifications"
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.current.onSurface
            }
            Text {
                objectName: "notificationsErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: controller.errorText
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                color: drawer.mutedText
            }
            Button {
                id: retry
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Retry"
                onClicked: controller.reload()
                contentItem: Text {
                    text: retry.text
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.current.onPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 40
                    radius: 20
                    color: retry.down ? Theme.current.primaryPressed : Theme.current.primary
                }
            }
        }

        Column {
            objectName: "notificationsEmpty"
            anchors.centerIn: parent
            spacing: 8
            visible: body.state_ === "empty"

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "notifications_off"
                font.family: "Material Icons"
                font.pixelSize: 56
                color: drawer.mutedText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No notifications"
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.current.onSurface
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "You're all caught up!"
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                color: drawer.mutedText
            }
        }
    }
}
