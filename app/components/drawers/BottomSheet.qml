import QtQuick
import Nimbrel.App

// A draggable sheet rising from the bottom of its parent, which it fills:
// the page above the card shows through a dimming barrier, and a tap there
// dismisses the sheet.
// Escape dismisses it like a tap outside.
// The card can be dragged by any place that does not take the pointer itself
// between minFraction and maxFraction of the parent's height; let go below
// that range, it goes away. Content goes into the card below the grab handle.
// A Flickable named in scrollTarget follows drags only while the sheet is
// fully open; until then dragging it moves the sheet. The wheel and the
// touchpad scroll it at every size.
//
//   BottomSheet { anchors.fill: parent; openFraction: 0.75; minFraction: 0.5; maxFraction: 0.9
//                 onDismissedByUser: ...; onClosed: destroy() }
Item {
    id: sheet
    objectName: "bottomSheet"
    // Read out as a dialog; its content names itself.
    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("Sheet")

    property real openFraction: 0.75
    property real minFraction: 0.5
    property real maxFraction: 0.9
    // The card's current height as a fraction of the parent's.
    property real fraction: 0
    property Flickable scrollTarget: null
    property color cardColor: Theme.current.cardColor
    readonly property bool dragging: dragArea.pressed
    readonly property bool closing: state_.closing
    readonly property bool fullyOpen: geometry.contentScrolls(fraction)
    readonly property alias card: card
    default property alias content: body.data

    // Taken away by the user (drag down, tap outside); `closed` follows.
    signal dismissedByUser()
    // Gone from the screen after closing.
    signal closed()

    function open() {
        state_.closing = false
        // Takes the keyboard so that Escape dismisses it.
        forceActiveFocus()
        animateTo(openFraction, 250, Easing.OutCubic)
    }
    function close() {
        if (state_.closing)
            return
        state_.closing = true
        motion.stop()
        motion.to = 0
        motion.duration = 200
        motion.easing.type = Easing.InCubic
        motion.start()
    }
    // Moves the card to `target` (kept within the range) over `ms`; `curve`
    // is an Easing type or a cubic Bézier [x1, y1, x2, y2].
    function animateTo(target, ms, curve) {
        if (state_.closing)
            return
        motion.stop()
        motion.to = geometry.target(target)
        motion.duration = ms
        if (Array.isArray(curve)) {
            motion.easing.type = Easing.Bezier
            motion.easing.bezierCurve = [curve[0], curve[1], curve[2], curve[3], 1, 1]
        } else {
            motion.easing.type = curve === undefined ? Easing.OutCubic : curve
        }
        motion.start()
    }
    function dismissByUser() {
        if (state_.closing)
            return
        close()
        sheet.dismissedByUser()
    }

    Keys.onEscapePressed: dismissByUser()

    QtObject {
        id: state_
        property bool closing: false
        property real startFraction: 0
        property real startY: 0
    }

    SheetGeometry {
        id: geometry
        minFraction: sheet.minFraction
        maxFraction: sheet.maxFraction
    }

    NumberAnimation {
        id: motion
        target: sheet
        property: "fraction"
        onFinished: if (state_.closing) sheet.closed()
    }

    Binding {
        target: sheet.scrollTarget
        property: "interactive"
        value: sheet.fullyOpen && !sheet.dragging
        when: sheet.scrollTarget !== null
    }

    // Outside the card: the page shows through a dimming barrier that comes
    // and goes with the card; a tap dismisses.
    MouseArea {
        id: outside
        objectName: "sheetOutside"
        anchors.fill: parent
        onClicked: sheet.dismissByUser()

        Rectangle {
            objectName: "sheetBarrier"
            anchors.fill: parent
            color: Theme.current.scrim
            opacity: 0.54 * Math.min(1, sheet.fraction / Math.max(0.01, sheet.openFraction))
        }
    }

    Rectangle {
        id: card
        objectName: "sheetCard"
        x: 0
        width: sheet.width
        // Only the upper corners show rounded: the lower ones sit below the parent's edge.
        height: sheet.fraction * sheet.height + radius
        y: sheet.height - sheet.fraction * sheet.height
        radius: 20
        color: sheet.cardColor

        // The wheel and the touchpad scroll the content while the sheet is not
        // fully open; once it is, the content takes them itself.
        WheelHandler {
            objectName: "sheetWheel"
            target: null
            enabled: sheet.scrollTarget !== null && !sheet.scrollTarget.interactive
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => geometry.scrollContent(sheet.scrollTarget, event.pixelDelta, event.angleDelta)
        }

        // Dragging the card anywhere its content does not take the pointer.
        MouseArea {
            id: dragArea
            objectName: "sheetDragArea"
            anchors.fill: parent
            preventStealing: true
            onPressed: mouse => {
                motion.stop()
                state_.startFraction = sheet.fraction
                state_.startY = mapToItem(sheet, mouse.x, mouse.y).y
            }
            onPositionChanged: mouse => {
                if (state_.closing)
                    return
                const y = mapToItem(sheet, mouse.x, mouse.y).y
                sheet.fraction = geometry.dragTo(state_.startFraction, y - state_.startY, sheet.height)
            }
            onReleased: {
                if (state_.closing)
                    return
                if (geometry.shouldDismiss(sheet.fraction))
                    sheet.dismissByUser()
                else
                    sheet.animateTo(geometry.settle(sheet.fraction), 150, Easing.OutCubic)
            }
        }

        Rectangle {
            id: handle
            objectName: "sheetHandle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 40
            height: 4
            radius: 2
            color: Theme.current.sheetHandle
        }

        Item {
            id: body
            objectName: "sheetBody"
            anchors.top: handle.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: card.radius
            clip: true
        }
    }
}
