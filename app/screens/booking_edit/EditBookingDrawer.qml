pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The content of the edit sheet of a booking: a header with the close
// button, the step's title and the locked day and time; step 3 (base
// information and attendees) or step 4 (the five questions); a footer with
// "Back" (step 4) and the main button. Every rule is in EditBookingController.
//   EditBookingDrawer { booking: details.bookingJson; onCancelled: ...; onDone: ... }
Item {
    id: drawer
    objectName: "editBookingDrawer"

    // The booking being edited: the object of Booking::toJson() with its id.
    property var booking: null
    readonly property alias controller: controller
    // The flickable the sheet scrolls.
    readonly property alias scroller: scroller

    // The close button, Escape or a drag down: nothing is saved.
    signal cancelled()
    // Saved: the sheet closes and the details reload.
    signal done()

    Accessible.role: Accessible.Pane
    Accessible.name: controller.stepTitle

    EditBookingController {
        id: controller
        objectName: "editBookingController"
        onCancelled: drawer.cancelled()
        onDone: drawer.done()
    }
    onBookingChanged: if (booking) controller.open(booking)
    Component.onCompleted: if (booking) controller.open(booking)

    // Keeps the item with the keyboard in view (Tab into a field below the fold).
    function ensureVisible(item) {
        let inside = false
        for (let p = item; p; p = p.parent) {
            if (p === column) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = item.mapToItem(column, 0, 0).y + column.y
        if (top < scroller.contentY + 8)
            scroller.contentY = Math.max(0, top - 16)
        else if (top + item.height > scroller.contentY + scroller.height - 8)
            scroller.contentY = Math.min(Math.max(0, scroller.contentHeight - scroller.height),
                                         top + item.height - scroller.height + 16)
    }
    // Brings a newly added attendee's card into view.
    function showAttendee(row) {
        baseSection.forceLayout()
        column.forceLayout()
        const card = baseSection.attendeeCard(row)
        if (card)
            scroller.contentY = Math.min(Math.max(0, scroller.contentHeight - scroller.height),
                                         card.mapToItem(column, 0, 0).y + column.y - 16)
    }
    // Each step starts at its top.
    readonly property int shownStep: controller.step
    onShownStepChanged: scroller.contentY = 0

    Timer {
        id: revealTimer
        interval: 0
        onTriggered: drawer.showAttendee(controller.attendees.count - 1)
    }
    Connections {
        target: drawer.Window.window
        function onActiveFocusItemChanged() {
            const item = drawer.Window.activeFocusItem
            if (item)
                drawer.ensureVisible(item)
        }
    }

    // The header: close, the step's title and subtitle, the locked day and time.
    Item {
        id: header
        objectName: "editBookingHeader"
        width: parent.width
        height: titles.implicitHeight + 20

        IconButton {
            id: closeButton
            objectName: "editBookingClose"
            x: 8
            y: 6
            symbol: "close"
            tip: "Close"
            onClicked: controller.cancel()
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
                objectName: "editBookingTitle"
                width: parent.width
                text: controller.stepTitle
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "editBookingSubtitle"
                width: parent.width
                text: controller.stepSubtitle
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "editBookingLocked"
                spacing: 8
                topPadding: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: controller.dateText + ", " + controller.timeText + ", cannot be changed here"
                Text {
                    objectName: "editBookingDate"
                    text: controller.dateText
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "editBookingTime"
                    text: controller.timeText
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Text {
                    text: "lock"
                    font.family: "Material Icons"
                    font.pixelSize: 15
                    color: Theme.current.mutedForeground
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.separator
        }
    }

    Flickable {
        id: scroller
        objectName: "editBookingScroller"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: (scroller.width - width) / 2
            y: 20
            width: Math.min(720, scroller.width - 32)
            spacing: 14

            BookingBaseInfoSection {
                id: baseSection
                width: parent.width
                visible: controller.step === 3
                controller: drawer.controller
                employeeIdHint: "Enter your employee ID"
                onAttendeeAdded: revealTimer.restart()
            }
            BookingQuestionsSection {
                width: parent.width
                visible: controller.step === 4
                controller: drawer.controller
                banner: "Update your questionnaire answers to help us prepare a tailored experience."
            }
        }
    }

    // The footer: "Back" in step 4, and the main button.
    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 68
        color: Theme.current.cardColor
        Rectangle { width: parent.width; height: 1; color: Theme.current.separator }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Math.max(16, (parent.width - 720) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            TextButton {
                objectName: "editBookingBack"
                anchors.verticalCenter: parent.verticalCenter
                visible: controller.step === 4
                enabled: !controller.saving
                text: "Back"
                onClicked: controller.back()
            }
            PrimaryButton {
                objectName: "editBookingMain"
                width: 190
                text: controller.mainButtonText
                symbol: controller.mainButtonSymbol
                symbolTrailing: controller.mainButtonSymbol === "arrow_forward"
                busy: controller.saving
                progressName: "editBookingProgress"
                onClicked: controller.next()
            }
        }
    }
}
