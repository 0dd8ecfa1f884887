import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// A draggable sheet of the rooms page over the whole window, read out as a
// dialog by its title. Escape, a tap outside or a drag down dismisses it;
// `finished` tells the opener to take the keyboard back once it has gone.
//   RoomsSheet { title: "Conference Room"; openFraction: 0.7; minFraction: 0.4
//                onFinished: grid.forceActiveFocus()
//                Item { anchors.fill: parent ... } }
Item {
    id: frame

    property string title
    property real openFraction: 0.7
    property real minFraction: 0.4
    property real maxFraction: 0.9
    // A sheet of a fixed height in pixels (not dragged larger); 0 for the fractions above.
    property real fixedHeight: 0
    property Flickable scrollTarget: null
    readonly property bool isOpen: popup.visible
    readonly property real fraction: sheet.fraction
    default property alias content: holder.data

    // Taken away by the user (Escape, a tap outside, a drag down).
    signal dismissed()
    // Gone from the screen; the opener takes the keyboard back.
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
    // Gives the sheet the keyboard again (after a control inside has let it go).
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
        modal: false
        dim: false
        closePolicy: Popup.NoAutoClose
        background: null

        BottomSheet {
            id: sheet
            objectName: frame.objectName + "Sheet"
            anchors.fill: parent
            readonly property real fixedFraction: Math.min(1, frame.fixedHeight / Math.max(1, height))
            openFraction: frame.fixedHeight > 0 ? fixedFraction : frame.openFraction
            minFraction: frame.fixedHeight > 0 ? fixedFraction : frame.minFraction
            maxFraction: frame.fixedHeight > 0 ? fixedFraction : frame.maxFraction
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
