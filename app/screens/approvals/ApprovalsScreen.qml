pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The approval queue: "New Requests" (room requests first, then visits) and
// the ten newest decisions, side by side on a window at least 1024 wide,
// each half of the height below that. A failed load shows a banner above the
// last lists. A card opens the booking's details sheet, where it is decided.
// Every rule is in ApprovalsScreenController.
Rectangle {
    id: page
    objectName: "approvalsScreen"
    color: Theme.current.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property bool wide: width >= 1024
    readonly property real margin: width >= 768 ? 16 : 8

    ApprovalsScreenController {
        id: controller
        objectName: "approvalsController"
        bookingId: page.routeParams.bookingId ?? ""
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "Pending approvals"
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            controller.reload()
            event.accepted = true
        }
    }

    BusyIndicator {
        objectName: "approvalsLoading"
        anchors.centerIn: parent
        visible: controller.loading
        running: visible
        Accessible.name: "Loading bookings"
    }

    Rectangle {
        id: banner
        objectName: "approvalsErrorBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: page.margin
        height: visible ? 48 : 0
        visible: !controller.loading && controller.errorText !== ""
        radius: 10
        color: Theme.current.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: controller.errorText

        Text {
            id: bannerIcon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 22
            color: Theme.current.onAccent
        }
        Text {
            objectName: "approvalsErrorText"
            anchors.left: bannerIcon.right
            anchors.leftMargin: 10
            anchors.right: retry.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: controller.errorText
            elide: Text.ElideRight
            color: Theme.current.onAccent
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        IconButton {
            id: retry
            objectName: "approvalsRetry"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            symbol: "refresh"
            tip: "Retry"
            symbolColor: Theme.current.onAccent
            onClicked: controller.reload()
        }
    }

    Column {
        objectName: "approvalsEmpty"
        anchors.centerIn: parent
        visible: !controller.loading && controller.empty
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "inbox"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: Theme.current.mutedForeground
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No Bookings Yet"
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Booking requests will appear here"
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        PrimaryButton {
            objectName: "approvalsRefresh"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            text: "Refresh"
            onClicked: controller.reload()
        }
    }

    Item {
        objectName: "approvalsSections"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: banner.visible ? banner.bottom : parent.top
        anchors.margins: page.margin
        visible: !controller.loading && !controller.empty

        BookingFeedSection {
            id: requests
            objectName: "newRequestsSection"
            width: page.wide ? (parent.width - 16) / 2 : parent.width
            height: page.wide ? parent.height : (parent.height - 16) / 2
            focus: true
            title: "New Requests"
            count: controller.newRequestsCount
            badgeColor: Theme.current.brand
            feed: controller.newRequests
            showList: controller.hasRequests
            placeholderIcon: "check_circle"
            placeholderText: "All caught up!"
            onVisitClicked: id => controller.openBooking(id)
            onRoomClicked: id => controller.openRoomBooking(id)
        }

        BookingFeedSection {
            objectName: "historySection"
            x: page.wide ? requests.width + 16 : 0
            y: page.wide ? 0 : requests.height + 16
            width: requests.width
            height: requests.height
            title: "Recent History"
            count: controller.historyCount
            badgeColor: Theme.current.mutedForeground
            badgeTextColor: Theme.current.pageBackground
            feed: controller.history
            showList: controller.hasHistory
            placeholderIcon: "history"
            placeholderText: "No history yet"
            onVisitClicked: id => controller.openBooking(id)
        }
    }
}
