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

    // The error under a field (checked on submit), or nothing.
    function errorText(field: string): string {
        const errors = controller.errors
        return errors[field] ?? ""
    }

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
        const card = attendeeCards.itemAt(row)
        baseColumn.forceLayout()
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

    component Labeled: Column {
        id: labeled
        property alias label: name.text
        property string error
        default property alias field: holder.data
        width: parent ? parent.width : 0
        spacing: 6
        FieldLabel { id: name }
        Item { id: holder; width: parent.width; height: childrenRect.height }
        FieldError { text: labeled.error }
    }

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
            Column {
                id: baseColumn
                width: parent.width
                spacing: 14
                visible: controller.step === 3

                Labeled {
                    label: "Your Name"
                    error: page.errorText("name")
                    FormField { objectName: "formRequesterName"; placeholderText: "Enter your full name"; Accessible.name: "Your Name"
                        text: controller.name; onTextEdited: controller.name = text }
                }
                Labeled {
                    label: "Employee ID"
                    error: page.errorText("employeeId")
                    FormField { objectName: "formEmployeeId"; placeholderText: "Enter your Zelvan employee ID"; Accessible.name: "Employee ID"
                        text: controller.employeeId; onTextEdited: controller.employeeId = text }
                }
                Labeled {
                    label: "Vertical"
                    error: page.errorText("vertical")
                    SelectField { objectName: "formVertical"; placeholderText: "Vertical"; options: controller.verticalOptions
                        value: controller.vertical; onActivatedValue: value => controller.vertical = value }
                }
                Labeled {
                    label: "Organization Name"
                    error: page.errorText("organizationName")
                    FormField { objectName: "formOrganizationName"; placeholderText: "Enter the organization/company name"
                        Accessible.name: "Organization Name"
                        text: controller.organizationName; onTextEdited: controller.organizationName = text }
                }
                Labeled {
                    label: "Organization Type"
                    error: page.errorText("organizationType")
                    SelectField { objectName: "formOrganizationType"; placeholderText: "Organization Type"
                        options: controller.organizationTypeOptions
                        value: controller.organizationType; onActivatedValue: value => controller.organizationType = value }
                }
                Labeled {
                    visible: controller.organizationType === "OTHER"
                    label: "Specify Organization Type"
                    error: page.errorText("organizationTypeOther")
                    FormField { placeholderText: "Please specify the type"; Accessible.name: "Specify Organization Type"
                        text: controller.organizationTypeOther; onTextEdited: controller.organizationTypeOther = text }
                }
                Labeled {
                    label: "Organization Description (optional)"
                    AreaField { placeholderText: "Brief description of the organization"; Accessible.name: "Organization Description"
                        text: controller.description
                        onTextChanged: if (text !== controller.description) controller.description = text }
                }
                Labeled {
                    label: "Objective / Interest in Quorin (optional)"
                    AreaField { placeholderText: "What do you hope to learn or achieve?"; Accessible.name: "Objective / Interest in Quorin"
                        text: controller.objective
                        onTextChanged: if (text !== controller.objective) controller.objective = text }
                }
                Labeled {
                    label: "Target Audience"
                    MultiChoiceField {
                        objectName: "formAudience"
                        placeholderText: "Select target audience"
                        dialogTitle: "Select Target Audience"
                        confirmText: "Confirm"
                        options: controller.audienceOptions
                        chosen: controller.targetAudience
                        onApplied: values => controller.targetAudience = values
                        onRemoved: value => controller.removeAudience(value)
                    }
                }

                // Attendees.
                Item {
                    width: parent.width
                    height: 40
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Attendees (Optional)"
                        color: Theme.current.onSurface
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                    TextButton {
                        objectName: "addAttendeeButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: controller.attendees.count < 10
                        text: "Add Attendee"
                        textColor: Theme.current.onSurface
                        onClicked: {
                            if (controller.addAttendee())
                                revealTimer.restart()
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: "Add information about attendees for this visit (optional)"
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "noAttendees"
                    width: parent.width
                    visible: controller.attendees.count === 0
                    text: "No attendees added yet. Click \"Add Attendee\" to add visitor information."
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                Repeater {
                    id: attendeeCards
                    model: controller.attendees
                    delegate: AttendeeCard {
                        forms: controller.attendees
                        supporterOptions: controller.supporterOptions
                        onRemoveClicked: controller.removeAttendee(index)
                    }
                }
            }

            // Step 4: the five questions.
            Column {
                width: parent.width
                spacing: 14
                visible: controller.step === 4
                Repeater {
                    model: controller.questions
                    delegate: Labeled {
                        id: question
                        required property var modelData
                        label: modelData.text
                        AreaField {
                            objectName: "formAnswer_" + question.modelData.key
                            placeholderText: "Your answer..."
                            Accessible.name: question.modelData.text
                            text: controller.answers[question.modelData.key] ?? ""
                            onTextChanged: controller.setAnswer(question.modelData.key, text)
                        }
                    }
                }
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
