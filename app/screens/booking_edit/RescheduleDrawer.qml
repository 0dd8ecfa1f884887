import QtQuick
import Nimbrel.App

// The content of the reschedule sheet of a booking: a header with the close
// button, "Choose New Date" and its line, and the calendar below with all its
// behaviour — picking an available day and "New Event" start the booking
// wizard for a new booking. The booking itself is not changed here.
//   RescheduleDrawer { booking: details.bookingJson; onCancelled: ... }
Item {
    id: drawer
    objectName: "rescheduleDrawer"

    // The booking that asked for a new date (the object of Booking::toJson()).
    property var booking: null
    readonly property alias calendar: calendar

    // The close button, Escape or a drag down.
    signal cancelled()
    // The wizard created the new booking (it then moves to that booking).
    signal rescheduled(string bookingId)

    Accessible.role: Accessible.Pane
    Accessible.name: "Choose New Date"

    Item {
        id: header
        objectName: "rescheduleHeader"
        width: parent.width
        height: titles.implicitHeight + 20

        IconButton {
            id: closeButton
            objectName: "rescheduleClose"
            x: 8
            y: 6
            symbol: "close"
            tip: "Close"
            onClicked: drawer.cancelled()
        }
        Column {
            id: titles
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 8
            spacing: 2
            Text {
                objectName: "rescheduleTitle"
                width: parent.width
                text: "Choose New Date"
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "rescheduleSubtitle"
                width: parent.width
                text: "Click on an available date to reschedule"
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.separator
        }
    }

    CalendarScreen {
        id: calendar
        objectName: "rescheduleCalendar"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        color: "transparent"
    }

    Connections {
        target: calendar.controller.flow
        function onBookingCreated(id) {
            drawer.rescheduled(id)
        }
    }
}
