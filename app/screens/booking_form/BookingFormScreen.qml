pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// "Edit Booking": completes or corrects a draft — base information,
// attendees and, where the engagement needs one, five questions. The date
// and time are shown locked. Every rule is in BookingFormController.
Rectangle {
    id: page
    objectName: "bookingFormScreen"
    color: Theme.current.pageBackground

    readonly property alias controller: controller
    // The page closes; `saved` after a successful update.
    signal closed(bool saved)

    BookingFormController {
        id: controller
        objectName: "bookingFormController"
        onClosed: saved => page.closed(saved)
    }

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
    // Brings a newly added attendee's card to the top of the view.
    function showAttendee(row) {
        const card = baseSection.attendeeCard(row)
        baseSection.forceLayout()
        column.forceLayout()
        if (card)
            scroller.contentY = Math.min(Math.max(0, scroller.contentHeight - scroller.height),
                                         card.mapToItem(column, 0, 0).y + column.y - 16)
    }
    // Each step starts at its top.
    readonly property int shownStep: controller.step
    onShownStepChanged: scroller.contentY = 0

    // After the new card is laid out.
    Timer {
        id: revealTimer
        interval: 0
        onTriggered: page.showAttendee(controller.attendees.count - 1)
    }
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item)
                page.ensureVisible(item)
        }
    }

    Keys.onEscapePressed: if (!controller.saving) page.closed(false)
    Component.onCompleted: forceActiveFocus()

    // The title bar.
    Rectangle {
        id: titleBar
        width: parent.width
        height: 56
        color: Theme.current.appBarBackground
        IconButton {
            id: closeButton
            objectName: "bookingFormClose"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            enabled: !controller.saving
            symbol: "arrow_back"
            tip: "Back"
            symbolColor: Theme.current.appBarForeground
            onClicked: page.closed(false)
        }
        Text {
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Edit Booking"
            color: Theme.current.appBarForeground
            font: Theme.current.appBarTitle
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.current.separator }
    }

    Flickable {
        id: scroller
        objectName: "bookingFormScroller"
        anchors.top: titleBar.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(720, scroller.width - 32)
            spacing: 14

            // The step and the locked day and time.
            Column {
                width: parent.width
                spacing: 4
                Text {
                    objectName: "bookingFormStepTitle"
                    text: controller.stepTitle
                    color: Theme.current.onSurface
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    text: controller.stepSubtitle
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
                Row {
                    objectName: "bookingFormLocked"
                    spacing: 8
                    topPadding: 6
                    Accessible.role: Accessible.StaticText
                    Accessible.name: controller.dateText + ", " + controller.timeText + ", cannot be changed here"
                    Text { text: controller.dateText; color: Theme.current.foreground; font.family: Theme.current.textFontFamily; font.pixelSize: 14 }
                    Text { text: controller.timeText; color: Theme.current.foreground; font.family: Theme.current.textFontFamily; font.pixelSize: 14 }
                    Text { text: "lock"; font.family: "Material Icons"; font.pixelSize: 16; color: Theme.current.mutedForeground }
                }
            }

            // Step 3: base information and attendees.
            BookingBaseInfoSection {
                id: baseSection
                width: parent.width
                visible: controller.step === 3
                controller: page.controller
                onAttendeeAdded: revealTimer.restart()
            }

            // Step 4: the five questions.
            BookingQuestionsSection {
                width: parent.width
                visible: controller.step === 4
                controller: page.controller
            }
        }
    }

    // The footer: "Back" in step 4, and the main button.
    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 72
        color: Theme.current.cardColor
        Rectangle { width: parent.width; height: 1; color: Theme.current.separator }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Math.max(16, (parent.width - 720) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            TextButton {
                objectName: "bookingFormBack"
                anchors.verticalCenter: parent.verticalCenter
                visible: controller.step === 4
                enabled: !controller.saving
                text: "Back"
                onClicked: controller.back()
            }
            PrimaryButton {
                objectName: "bookingFormMain"
                width: 180
                text: controller.mainButtonText
                busy: controller.saving
                onClicked: controller.next()
            }
        }
    }
}
