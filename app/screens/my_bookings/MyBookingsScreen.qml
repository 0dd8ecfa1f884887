pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The signed-in user's own bookings: "New Requests" and "Recent History"
// side by side on a window at least 1024 wide, one above the other below
// that; room booking requests come first in each. A tap opens the booking's
// details sheet. Every rule is in MyBookingsScreenController.
Rectangle {
    id: page
    objectName: "myBookingsScreen"
    color: Theme.current.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property bool wide: width >= 1024
    readonly property real margin: width >= 768 ? 16 : 8

    MyBookingsScreenController {
        id: controller
        objectName: "myBookingsController"
        bookingId: page.routeParams.bookingId ?? ""
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "My Bookings"
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            controller.retry()
            event.accepted = true
        }
    }

    BusyIndicator {
        objectName: "myBookingsLoading"
        anchors.centerIn: parent
        visible: controller.loading
        running: visible
        Accessible.name: "Loading bookings"
    }

    Column {
        objectName: "myBookingsError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: !controller.loading && controller.errorText !== ""
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: Theme.current.danger
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Error Loading Bookings"
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 16
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "myBookingsErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: controller.errorText
            color: Theme.current.danger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        PrimaryButton {
            objectName: "myBookingsRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            text: "Retry"
            onClicked: controller.retry()
        }
    }

    Column {
        objectName: "myBookingsEmpty"
        anchors.centerIn: parent
        visible: !controller.loading && controller.errorText === "" && controller.empty
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: "No Bookings Yet. Your bookings will appear here"
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "event_note"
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
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Your bookings will appear here"
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }

    Item {
        id: sections
        objectName: "myBookingsSections"
        anchors.fill: parent
        anchors.margins: page.margin
        visible: !controller.loading && controller.errorText === "" && !controller.empty

        BookingFeedSection {
            id: newRequests
            objectName: "newRequestsSection"
            x: 0
            y: 0
            width: page.wide ? (parent.width - 16) / 2 : parent.width
            height: page.wide ? parent.height
                              : (controller.hasPendingVisits ? Math.min(implicitListHeight, parent.height / 2) : 164)
            readonly property real implicitListHeight: 44 + controller.newRequestsCount * 140
            focus: true
            title: "New Requests"
            count: controller.newRequestsCount
            badgeColor: Theme.current.brand
            feed: controller.newRequests
            showList: controller.hasPendingVisits
            placeholderIcon: "check_circle"
            placeholderText: "All caught up!"
            onVisitClicked: id => controller.openBooking(id)
            onRoomClicked: id => controller.openRoomBooking(id)
        }

        BookingFeedSection {
            objectName: "historySection"
            x: page.wide ? newRequests.width + 16 : 0
            y: page.wide ? 0 : newRequests.height + 16
            width: newRequests.width
            height: page.wide ? parent.height : parent.height - y
            title: "Recent History"
            count: controller.historyCount
            badgeColor: Theme.current.mutedForeground
            badgeTextColor: Theme.current.pageBackground
            feed: controller.history
            showList: controller.hasHistoryVisits
            placeholderIcon: "history"
            placeholderText: "No history yet"
            onVisitClicked: id => controller.openBooking(id)
            onRoomClicked: id => controller.openRoomBooking(id)
        }
    }
}
