import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The editor of one attendee: an expandable card titled by the attendee's
// name ("Attendee N" while it is empty), with a delete button and the
// arrow; its fields follow the form's rules.
Rectangle {
    id: card
    objectName: "attendeeCard"

    required property int index
    required property string title
    required property bool expanded
    required property var errors
    required property string name
    required property string email
    required property string attendeeRole
    required property string position
    required property string zelvanSupporter
    required property string understandingOfZelvan
    required property string focusAreas
    required property string yearsWorkingWithZelvan
    required property string educationalQualification
    required property string careerBackground
    required property string linkedinProfile
    // The owner's model of attendee forms.
    property AttendeeFormModel forms
    property var supporterOptions: []

    signal removeClicked()

    width: parent ? parent.width : 0
    height: column.implicitHeight + 16
    radius: 10
    color: Theme.current.cardColor
    border.width: 1
    border.color: Theme.current.border

    function set(field, value) {
        if (forms)
            forms.setField(index, field, value)
    }

    component Labeled: Column {
        id: labeled
        property alias label: name.text
        property string error
        default property alias field: holder.data
        width: parent ? parent.width : 0
        spacing: 4
        FieldLabel { id: name; font.pixelSize: 13 }
        Item { id: holder; width: parent.width; height: childrenRect.height }
        FieldError { text: labeled.error }
    }

    Column {
        id: column
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 10

        Item {
            width: parent.width
            height: 40
            AbstractButton {
                id: toggle
                objectName: "attendeeToggle"
                anchors.left: parent.left
                anchors.right: remove.left
                height: parent.height
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: card.title + (card.expanded ? ", expanded" : ", collapsed")
                onClicked: card.forms.setExpanded(card.index, !card.expanded)
                Keys.onReturnPressed: clicked()
                background: Rectangle {
                    radius: 8
                    color: "transparent"
                    border.width: toggle.visualFocus ? 2 : 0
                    border.color: Theme.current.borderStrong
                }
                contentItem: Row {
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.expanded ? "expand_less" : "expand_more"
                        font.family: "Material Icons"
                        font.pixelSize: 22
                        color: Theme.current.onSurface
                    }
                    Text {
                        objectName: "attendeeTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.title
                        color: Theme.current.onSurface
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
            IconButton {
                id: remove
                objectName: "attendeeRemove"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                symbol: "delete_outline"
                symbolSize: 20
                symbolColor: Theme.current.danger
                hoverColor: Theme.current.dangerSurface
                tip: "Remove"
                Accessible.name: "Remove " + card.title
                onClicked: card.removeClicked()
            }
        }

        Column {
            width: parent.width
            spacing: 10
            visible: card.expanded

            Labeled {
                label: "Name"
                error: card.errors.name ?? ""
                FormField { objectName: "attendeeName"; placeholderText: "Attendee full name"; Accessible.name: "Name"
                    text: card.name; onTextEdited: card.set("name", text) }
            }
            Labeled {
                label: "Email"
                error: card.errors.email ?? ""
                FormField { objectName: "attendeeEmail"; placeholderText: "name@company.com"; Accessible.name: "Email"
                    text: card.email; onTextEdited: card.set("email", text) }
            }
            Labeled {
                label: "Role (optional)"
                FormField { placeholderText: "e.g., Decision Maker, Influencer"; Accessible.name: "Role"
                    text: card.attendeeRole; onTextEdited: card.set("role", text) }
            }
            Labeled {
                label: "Position (optional)"
                FormField { placeholderText: "Job title or position"; Accessible.name: "Position"
                    text: card.position; onTextEdited: card.set("position", text) }
            }
            Labeled {
                label: "Supporter Level"
                SelectField { placeholderText: "Supporter Level"; options: card.supporterOptions
                    value: card.zelvanSupporter; onActivatedValue: value => card.set("zelvanSupporter", value) }
            }
            Labeled {
                label: "Understanding of Zelvan Innovation Capabilities (optional)"
                AreaField { placeholderText: "Describe their understanding..."; lines: 2
                    Accessible.name: "Understanding of Zelvan Innovation Capabilities"
                    text: card.understandingOfZelvan
                    onTextChanged: if (text !== card.understandingOfZelvan) card.set("understandingOfZelvan", text) }
            }
            Labeled {
                label: "Focus Areas for the Year (optional)"
                AreaField { placeholderText: "Key focus areas..."; lines: 2; Accessible.name: "Focus Areas for the Year"
                    text: card.focusAreas
                    onTextChanged: if (text !== card.focusAreas) card.set("focusAreas", text) }
            }
            Labeled {
                label: "Years Working with Zelvan (optional)"
                FormField { placeholderText: "Number of years"; Accessible.name: "Years Working with Zelvan"
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    text: card.yearsWorkingWithZelvan; onTextEdited: card.set("yearsWorkingWithZelvan", text) }
            }
            Labeled {
                label: "Educational Qualification (optional)"
                FormField { placeholderText: "Degrees, certifications..."; Accessible.name: "Educational Qualification"
                    text: card.educationalQualification; onTextEdited: card.set("educationalQualification", text) }
            }
            Labeled {
                label: "Career Background (optional)"
                AreaField { placeholderText: "Previous roles, experience..."; lines: 2; Accessible.name: "Career Background"
                    text: card.careerBackground
                    onTextChanged: if (text !== card.careerBackground) card.set("careerBackground", text) }
            }
            Labeled {
                label: "LinkedIn Profile (optional)"
                error: card.errors.linkedinProfile ?? ""
                FormField { objectName: "attendeeLinkedin"; placeholderText: "https://www.linkedin.com/in/name"
                    Accessible.name: "LinkedIn Profile"
                    text: card.linkedinProfile; onTextEdited: card.set("linkedinProfile", text) }
            }
        }
    }
}
