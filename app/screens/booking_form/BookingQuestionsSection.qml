pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// Step 4 of correcting a booking: the five fixed questions, each a
// three-line answer, bound to the form's controller; an optional banner
// above them.
Column {
    id: section
    objectName: "bookingQuestionsSection"

    required property BookingContentForm controller
    // Shown above the questions when not empty.
    property string banner

    spacing: 14

    Rectangle {
        objectName: "questionsBanner"
        visible: section.banner !== ""
        width: parent.width
        height: visible ? bannerText.implicitHeight + 24 : 0
        radius: 10
        color: Theme.withAlpha(Theme.current.info, 0.12)
        border.width: 1
        border.color: Theme.withAlpha(Theme.current.info, 0.35)
        Accessible.role: Accessible.StaticText
        Accessible.name: section.banner
        Text {
            id: bannerText
            x: 12
            y: 12
            width: parent.width - 24
            text: section.banner
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: section.controller.questions
        delegate: LabeledField {
            id: question
            required property var modelData
            label: modelData.text
            AreaField {
                objectName: "formAnswer_" + question.modelData.key
                placeholderText: "Your answer..."
                Accessible.name: question.modelData.text
                text: section.controller.answers[question.modelData.key] ?? ""
                onTextChanged: section.controller.setAnswer(question.modelData.key, text)
            }
        }
    }
}
