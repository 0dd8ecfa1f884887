pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The booking form of a draft, opened full screen over the window when the
// calendar has loaded it; closing with a save reloads the calendar. The form
// is made fresh for each draft and destroyed when it closes.
Item {
    id: host

    property CalendarScreenController calendar
    Accessible.role: Accessible.Dialog
    Accessible.name: "Edit Booking"
    property BookingFormScreen form: null
    readonly property bool isOpen: popup.opened

    // The form went: the keyboard goes back to the calendar.
    signal finished()

    function openFor(booking) {
        if (host.form)
            host.form.destroy()
        host.form = formComponent.createObject(popup.contentItem)
        host.form.controller.open(booking)
        popup.open()
        host.form.forceActiveFocus()
    }
    function closeForm(saved) {
        popup.close()
        if (host.form) {
            host.form.destroy()
            host.form = null
        }
        host.calendar.draftClosed(saved)
        host.finished()
    }

    Component {
        id: formComponent
        BookingFormScreen {
            anchors.fill: parent
            onClosed: saved => host.closeForm(saved)
        }
    }

    Popup {
        id: popup
        objectName: "bookingFormPopup"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        background: null
        contentItem: Item {}
    }
}
