pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The three steps of a room booking request: "Submitted", "Pending" and the
// final word, each a circle over its label, joined by lines. The current
// step's circle and the line leading into it take the status colour, its
// label the strong text colour; every other circle, line and label is grey.
// Around the current circle of a pending request a halo pulses (while
// `animate` holds and the stepper is shown).
//   RoomBookingStatusStepper { width: parent.width; status: booking.status }
Item {
    id: stepperView
    objectName: "roomBookingStatusStepper"

    property string status
    // The owner may stop the halo (a details screen that is closing).
    property bool animate: true
    readonly property real circleSize: 14

    implicitHeight: 48
    Accessible.role: Accessible.StaticText
    Accessible.name: "Status: " + stepper.currentLabel

    RoomBookingStepper {
        id: stepper
        status: stepperView.status
    }

    Repeater {
        objectName: "stepperSteps"
        model: stepper.steps.length

        delegate: Item {
            id: step
            objectName: "stepperStep" + index

            required property int index
            readonly property var info: stepper.steps[index]

            x: index * stepperView.width / stepper.steps.length
            width: stepperView.width / stepper.steps.length
            height: stepperView.height

            // The line from the previous step's circle to this one.
            Rectangle {
                objectName: "stepperLine" + step.index
                visible: step.index > 0
                x: -step.width / 2 + stepperView.circleSize / 2 + 4
                y: circle.y + circle.height / 2 - height / 2
                width: step.width - stepperView.circleSize - 8
                height: 2
                radius: 1
                color: step.info.lineCurrent ? stepper.statusColor : Theme.current.controlBorder
            }

            Rectangle {
                id: halo
                objectName: "stepperHalo"
                anchors.centerIn: circle
                width: circle.width
                height: circle.height
                radius: width / 2
                color: stepper.statusColor
                visible: pulse.running
                opacity: 0
            }

            ParallelAnimation {
                id: pulse
                objectName: "stepperPulse"
                loops: Animation.Infinite
                running: step.info.current && stepper.pulsing && stepperView.animate && stepperView.visible

                NumberAnimation {
                    target: halo
                    property: "scale"
                    from: 1.0
                    to: 1.3
                    duration: 2000
                }
                NumberAnimation {
                    target: halo
                    property: "opacity"
                    from: 0.6
                    to: 0
                    duration: 2000
                }
            }

            Rectangle {
                id: circle
                objectName: "stepperCircle" + step.index
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: stepperView.circleSize
                height: stepperView.circleSize
                radius: width / 2
                color: step.info.current ? stepper.statusColor : Theme.current.controlBorder
            }

            Text {
                objectName: "stepperLabel" + step.index
                anchors.top: circle.bottom
                anchors.topMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: step.width - 4
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: step.info.label
                color: step.info.current ? Theme.current.foreground : Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                font.weight: step.info.current ? Font.DemiBold : Font.Normal
            }
        }
    }
}
