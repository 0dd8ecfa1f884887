import QtQuick
import Nimbrel.App

// The booking details' two sheets over the whole window: the edit sheet
// (90 % of the height) and the reschedule sheet (95 %), both modal. Each is
// made fresh when it opens and released when it has gone; Escape or the
// close button cancels, and the keyboard goes back to whoever had it.
//   BookingEditSheets { id: sheets; onEdited: controller.reload() }
//   sheets.openEdit(bookingJson)   sheets.openReschedule(bookingJson)
// `booking` is the object of Booking::toJson() with the booking's `id`.
Item {
    id: host
    objectName: "bookingEditSheets"

    readonly property bool editOpen: editFrame.isOpen
    readonly property bool rescheduleOpen: rescheduleFrame.isOpen
    // The sheets' contents while they are shown (null otherwise).
    readonly property EditBookingDrawer editDrawer: editLoader.item as EditBookingDrawer
    readonly property RescheduleDrawer rescheduleDrawer: rescheduleLoader.item as RescheduleDrawer

    // A save went through: the details reload.
    signal edited()

    property var editBooking: null
    property var rescheduleBooking: null
    // Who had the keyboard when a sheet opened.
    property Item returnFocusTo: null

    function openEdit(booking) {
        if (editFrame.isOpen || rescheduleFrame.isOpen)
            return
        host.returnFocusTo = host.Window.activeFocusItem
        host.editBooking = booking
        editLoader.active = true
        editFrame.open()
        host.editDrawer.forceActiveFocus()
    }
    function openReschedule(booking) {
        if (editFrame.isOpen || rescheduleFrame.isOpen)
            return
        host.returnFocusTo = host.Window.activeFocusItem
        host.rescheduleBooking = booking
        rescheduleLoader.active = true
        rescheduleFrame.open()
        // The calendar takes the arrows; Escape reaches the sheet through it.
        host.rescheduleDrawer.calendar.forceActiveFocus()
    }
    function giveFocusBack() {
        if (host.returnFocusTo)
            host.returnFocusTo.forceActiveFocus()
        host.returnFocusTo = null
    }

    BookingSheetFrame {
        id: editFrame
        objectName: "editBooking"
        title: editLoader.item ? editLoader.item.Accessible.name : "Edit Base Information"
        fraction: 0.9
        scrollTarget: host.editDrawer ? host.editDrawer.scroller : null
        onDismissed: if (host.editDrawer) host.editDrawer.controller.cancel()
        onFinished: {
            editLoader.active = false
            host.editBooking = null
            host.giveFocusBack()
        }

        Loader {
            id: editLoader
            anchors.fill: parent
            active: false
            sourceComponent: EditBookingDrawer {}
            onLoaded: host.editDrawer.booking = host.editBooking
        }
        Connections {
            target: host.editDrawer
            function onCancelled() {
                editFrame.close()
            }
            function onDone() {
                editFrame.close()
                host.edited()
            }
        }
    }

    BookingSheetFrame {
        id: rescheduleFrame
        objectName: "reschedule"
        title: "Choose New Date"
        fraction: 0.95
        onFinished: {
            rescheduleLoader.active = false
            host.rescheduleBooking = null
            host.giveFocusBack()
        }

        Loader {
            id: rescheduleLoader
            anchors.fill: parent
            active: false
            sourceComponent: RescheduleDrawer {}
            onLoaded: host.rescheduleDrawer.booking = host.rescheduleBooking
        }
        Connections {
            target: host.rescheduleDrawer
            function onCancelled() {
                rescheduleFrame.close()
            }
            // The wizard goes on to the new booking.
            function onRescheduled() {
                rescheduleFrame.close()
            }
        }
    }
}
