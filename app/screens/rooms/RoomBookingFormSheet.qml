pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The booking form of one room on the page's day: start and end on
// half-hour wheels, purpose, attendees, an optional vertical, and "Submit
// Booking". The form stays open with its values while the request is sent
// and after a refusal; it closes once the server has taken the request.
RoomsSheet {
    id: sheet

    required property RoomsScreenController screen
    property string room
    readonly property alias form: form

    title: form.title
    openFraction: 0.75
    minFraction: 0.5
    maxFraction: 0.9
    scrollTarget: scroller

    RoomBookingFormController {
        id: form
        objectName: "roomBookingFormController"
        screen: sheet.screen
        room: sheet.room
        onSubmitted: sheet.close()
    }

    Item {
        id: header
        objectName: "roomFormHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        Accessible.role: Accessible.TitleBar
        Accessible.name: form.title

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: closeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "roomFormTitle"
                width: parent.width
                text: form.title
                elide: Text.ElideRight
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                objectName: "roomFormDay"
                width: parent.width
                text: form.dayText
                elide: Text.ElideRight
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
            }
        }
        IconButton {
            id: closeButton
            objectName: "roomFormClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "close"
            tip: "Close"
            onClicked: sheet.close()
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.current.separator
        }
    }

    Flickable {
        id: scroller
        objectName: "roomFormScroller"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: fields.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: fields
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            Row {
                width: parent.width
                spacing: 12
                TimeField {
                    objectName: "roomFormStart"
                    width: (parent.width - 12) / 2
                    label: "Start Time"
                    time: form.startText
                    forStart: true
                }
                TimeField {
                    objectName: "roomFormEnd"
                    width: (parent.width - 12) / 2
                    label: "End Time"
                    time: form.endText
                    forStart: false
                }
            }

            Labeled {
                label: "Purpose"
                error: form.purposeError
                AreaField {
                    objectName: "roomFormPurpose"
                    lines: 2
                    placeholderText: "What is the meeting about?"
                    Accessible.name: "Purpose"
                    text: form.purpose
                    onTextChanged: if (text !== form.purpose) form.purpose = text
                }
            }

            Labeled {
                label: "Number of Attendees"
                error: form.attendeesError
                FormField {
                    objectName: "roomFormAttendees"
                    placeholderText: form.attendeesHint
                    Accessible.name: "Number of Attendees"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: form.attendees
                    onTextEdited: form.attendees = text
                }
            }

            Labeled {
                label: "Vertical (optional)"
                SelectField {
                    objectName: "roomFormVertical"
                    placeholderText: "Select vertical"
                    options: form.verticalOptions
                    value: form.vertical
                    onActivatedValue: value => form.vertical = value
                }
            }

            PrimaryButton {
                objectName: "roomFormSubmit"
                width: parent.width
                text: "Submit Booking"
                busy: form.submitting
                progressName: "roomFormSubmitProgress"
                onClicked: form.submit()
            }
        }
    }

    RoomTimeWheelSheet {
        id: wheel
        objectName: "roomTimeWheel"
        form: form
    }

    component Labeled: Column {
        id: labeled
        property alias label: name.text
        property string error
        default property alias field: holder.data
        width: parent ? parent.width : 0
        spacing: 6
        FieldLabel { id: name }
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
        }
        FieldError { text: labeled.error }
    }

    // A time shown as a field; a tap (or Enter) opens its wheel.
    component TimeField: Column {
        id: timeField
        property string label
        property string time
        property bool forStart
        spacing: 6

        function openWheel() {
            if (form.openWheel(forStart))
                wheel.show(button)
        }

        FieldLabel { text: timeField.label }
        AbstractButton {
            id: button
            objectName: timeField.objectName + "Button"
            width: timeField.width
            height: 42
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: timeField.label + " " + timeField.time
            onClicked: timeField.openWheel()
            Keys.onReturnPressed: timeField.openWheel()
            Keys.onEnterPressed: timeField.openWheel()
            background: Rectangle {
                radius: Theme.current.inputRadius
                color: Theme.current.muted
                border.width: 1
                border.color: button.activeFocus ? Theme.current.borderStrong : Theme.current.border
            }
            contentItem: Item {
                Text {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "schedule"
                    font.family: "Material Icons"
                    font.pixelSize: 18
                    color: Theme.current.mutedForeground
                }
                Text {
                    objectName: timeField.objectName + "Text"
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    text: timeField.time
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
            }
        }
    }
}
