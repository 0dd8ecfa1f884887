pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// Step 3 of correcting a booking: the base information, the target audience
// and the attendee cards, bound to the form's controller (the booking form
// of a draft or the edit sheet). Every rule is in BookingContentForm.
Column {
    id: section
    objectName: "bookingBaseInfoSection"

    required property BookingContentForm controller
    property string employeeIdHint: "Enter your Zelvan employee ID"

    // An attendee was added at `row` (its card is laid out next).
    signal attendeeAdded(int row)

    // The card of the attendee at `row`, once made.
    function attendeeCard(row: int): Item {
        return attendeeCards.itemAt(row)
    }
    // The error under a field (checked on submit), or nothing.
    function errorText(field: string): string {
        const errors = section.controller.errors
        return errors[field] ?? ""
    }

    spacing: 14

    LabeledField {
        label: "Your Name"
        error: section.errorText("name")
        FormField { objectName: "formRequesterName"; placeholderText: "Enter your full name"; Accessible.name: "Your Name"
            text: section.controller.name; onTextEdited: section.controller.name = text }
    }
    LabeledField {
        label: "Employee ID"
        error: section.errorText("employeeId")
        FormField { objectName: "formEmployeeId"; placeholderText: section.employeeIdHint; Accessible.name: "Employee ID"
            text: section.controller.employeeId; onTextEdited: section.controller.employeeId = text }
    }
    LabeledField {
        label: "Vertical"
        error: section.errorText("vertical")
        SelectField { objectName: "formVertical"; placeholderText: "Vertical"; options: section.controller.verticalOptions
            value: section.controller.vertical; onActivatedValue: value => section.controller.vertical = value }
    }
    LabeledField {
        label: "Organization Name"
        error: section.errorText("organizationName")
        FormField { objectName: "formOrganizationName"; placeholderText: "Enter the organization/company name"
            Accessible.name: "Organization Name"
            text: section.controller.organizationName; onTextEdited: section.controller.organizationName = text }
    }
    LabeledField {
        label: "Organization Type"
        error: section.errorText("organizationType")
        SelectField { objectName: "formOrganizationType"; placeholderText: "Organization Type"
            options: section.controller.organizationTypeOptions
            value: section.controller.organizationType
            onActivatedValue: value => section.controller.organizationType = value }
    }
    LabeledField {
        visible: section.controller.organizationType === "OTHER"
        label: "Specify Organization Type"
        error: section.errorText("organizationTypeOther")
        FormField { objectName: "formOrganizationTypeOther"; placeholderText: "Please specify the type"
            Accessible.name: "Specify Organization Type"
            text: section.controller.organizationTypeOther; onTextEdited: section.controller.organizationTypeOther = text }
    }
    LabeledField {
        label: "Organization Description (optional)"
        AreaField { objectName: "formDescription"; placeholderText: "Brief description of the organization"
            Accessible.name: "Organization Description"
            text: section.controller.description
            onTextChanged: if (text !== section.controller.description) section.controller.description = text }
    }
    LabeledField {
        label: "Objective / Interest in Quorin (optional)"
        AreaField { objectName: "formObjective"; placeholderText: "What do you hope to learn or achieve?"
            Accessible.name: "Objective / Interest in Quorin"
            text: section.controller.objective
            onTextChanged: if (text !== section.controller.objective) section.controller.objective = text }
    }
    LabeledField {
        label: "Target Audience"
        MultiChoiceField {
            objectName: "formAudience"
            placeholderText: "Select target audience"
            dialogTitle: "Select Target Audience"
            confirmText: "Confirm"
            options: section.controller.audienceOptions
            chosen: section.controller.targetAudience
            onApplied: values => section.controller.targetAudience = values
            onRemoved: value => section.controller.removeAudience(value)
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
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TextButton {
            objectName: "addAttendeeButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: section.controller.attendees.count < 10
            text: "Add Attendee"
            textColor: Theme.current.onSurface
            onClicked: {
                if (section.controller.addAttendee())
                    section.attendeeAdded(section.controller.attendees.count - 1)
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
        visible: section.controller.attendees.count === 0
        text: "No attendees added yet. Click \"Add Attendee\" to add visitor information."
        color: Theme.current.mutedForeground
        font.family: Theme.current.textFontFamily
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    Repeater {
        id: attendeeCards
        model: section.controller.attendees
        delegate: AttendeeCard {
            forms: section.controller.attendees
            supporterOptions: section.controller.supporterOptions
            onRemoveClicked: section.controller.removeAttendee(index)
        }
    }
}
