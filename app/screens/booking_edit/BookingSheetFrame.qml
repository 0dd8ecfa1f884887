import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// A modal sheet of the booking details over the whole window (above the
// routed sheet that holds the details), read out as a dialog by its title.
// It opens at `fraction` of the window's height and can be dragged between
// half of it and that height; Escape, a tap outside or a drag down dismisses
// it. `finished` tells the owner to take the keyboard back once it has gone.
//   BookingSheetFrame { title: "Choose New Date"; fraction: 0.95
//                       onDismissed: ...; onFinished: ...
//                       Loader { anchors.fill: parent ... } }
Item {
    id: frame

    property string title
    property real fraction: 0.9
    property Flickable scrollTarget: null
    readonly property bool isOpen: popup.visible
    readonly property alias sheet: sheet
    default property alias content: holder.data

    // Taken away by the user (Escape, a tap outside, a drag down).
    signal dismissed()
    // Gone from the screen.
    signal finished()

    function open() {
        if (popup.visible && !sheet.closing)
            return
        popup.open()
        sheet.fraction = 0
        sheet.open()
    }
    function close() {
        if (popup.visible)
            sheet.close()
    }
    // Gives the sheet the keyboard (Escape then dismisses it).
    function takeFocus() {
        sheet.forceActiveFocus()
    }

    Popup {
        id: popup
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        dim: false
        closePolicy: Popup.NoAutoClose
        background: null

        BottomSheet {
            id: sheet
            objectName: frame.objectName + "Sheet"
            anchors.fill: parent
            openFraction: frame.fraction
            minFraction: Math.min(0.5, frame.fraction)
            maxFraction: frame.fraction
            scrollTarget: frame.scrollTarget
            Accessible.name: frame.title
            onDismissedByUser: frame.dismissed()
            onClosed: {
                popup.close()
                frame.finished()
            }

            Item {
                id: holder
                anchors.fill: parent
            }
        }
    }
}
