pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The wizard's last step: the questionnaire the server defines for the
// engagement type, one input per question; "Create Booking" checks the
// answers and hands them on.
StepSheet {
    id: step
    objectName: "questionnaireDrawer"

    property string engagementType
    readonly property alias controller: controller
    readonly property bool ready: !controller.loading && controller.error === ""
    signal submitted(var answers)

    title: "Questionnaire"
    subtitle: "Help us prepare your visit"
    showBack: true
    showQuickFill: ready
    footerText: "Create Booking"
    footerVisible: ready
    footerBusy: busy
    property bool busy: false
    onQuickFillClicked: controller.quickFill()
    onFooterClicked: controller.submit()

    QuestionnaireDrawerController {
        id: controller
        objectName: "questionnaireController"
        engagementType: step.engagementType
        onSubmitted: answers => step.submitted(answers)
    }

    BusyIndicator {
        objectName: "questionnaireLoading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: controller.loading
        running: visible
    }

    Column {
        objectName: "questionnaireError"
        width: parent.width
        visible: !controller.loading && controller.error !== ""
        spacing: 8
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Failed to load questionnaire"
            color: Theme.current.danger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: controller.error
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        PrimaryButton {
            objectName: "questionnaireRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            text: "Retry"
            onClicked: controller.reload()
        }
    }

    Rectangle {
        objectName: "questionnaireBanner"
        width: parent.width
        visible: step.ready
        height: banner.implicitHeight + 24
        radius: 8
        color: Theme.current.infoSurface
        border.width: 1
        border.color: Theme.current.infoBorder
        Text {
            id: banner
            x: 12
            y: 12
            width: parent.width - 24
            text: "Please answer these questions to help us prepare a tailored experience for you."
            color: Theme.current.infoText
            font.family: Theme.current.textFontFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: step.ready ? controller.questions : []
        delegate: Column {
            id: question
            required property var modelData
            width: parent ? parent.width : 0
            spacing: 6

            Text {
                width: parent.width
                text: question.modelData.number + ". " + question.modelData.question
                      + (question.modelData.required ? " *" : "")
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: question.modelData.helpText
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            AreaField {
                objectName: "answer_" + question.modelData.id
                visible: question.modelData.type === "text"
                placeholderText: question.modelData.placeholder
                Accessible.name: question.modelData.question
                text: controller.texts[question.modelData.id] ?? ""
                onTextChanged: if (visible) controller.setText(question.modelData.id, text)
            }
            FieldError {
                text: controller.errors[question.modelData.id] ?? ""
            }
            Flow {
                width: parent.width
                spacing: 8
                visible: question.modelData.type !== "text"
                Repeater {
                    model: question.modelData.type === "yes_no" ? ["Yes", "No"]
                         : question.modelData.type === "text" ? [] : question.modelData.options
                    delegate: ChoiceChip {
                        id: option
                        required property string modelData
                        readonly property string kind: question.modelData.type
                        readonly property string qid: question.modelData.id
                        objectName: "option_" + qid + "_" + modelData
                        text: modelData
                        selected: kind === "single_choice" ? controller.choices[qid] === modelData
                                : kind === "multiple_choice" ? (controller.multiChoices[qid] ?? []).indexOf(modelData) >= 0
                                : controller.yesNo[qid] === (modelData === "Yes" ? "yes" : "no")
                        onClicked: {
                            if (kind === "single_choice")
                                controller.choose(qid, modelData)
                            else if (kind === "multiple_choice")
                                controller.toggle(qid, modelData)
                            else
                                controller.answerYesNo(qid, modelData === "Yes")
                        }
                    }
                }
            }
        }
    }
}
