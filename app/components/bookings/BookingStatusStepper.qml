pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The three steps of a visit booking: "Created", "Under Review" (or the
// change asked for) and the outcome, each a circle over a label of at most
// two lines, joined by lines. Lines up to the current step fill in; the one
// leading into the current step and the current circle take the status
// colour, which blends to the new one when the status changes. Around the
// current circle of a booking that waits on someone a halo pulses (while
// `animate` holds and the stepper is shown).
//   BookingStatusStepper { width: parent.width; status: booking.statusName }
Item {
    id: stepperView
    objectName: "bookingStatusStepper"

    property string status
    // The owner may stop the halo (a sheet that is closing).
    property bool animate: true
    readonly property real circleSize: 14

    implicitHeight: 56
    Accessible.role: Accessible.StaticText
    Accessible.name: stepper.accessibleName

    BookingStepper {
        id: stepper
        status: stepperView.status
    }

    Repeater {
        objectName: "stepperSteps"
        model: 3

        delegate: Item {
            id: step
            objectName: "stepperStep" + index

            required property int index
            readonly property var info: stepper.steps[index]
            readonly property color lineColor: info.current ? stepper.statusColor : Theme.current.mutedForeground

            x: index * stepperView.width / 3
            width: stepperView.width / 3
            height: stepperView.height

            // The line from the previous step's circle to this one: a faint
            // track, filled up to the current step.
            Rectangle {
                id: track
                objectName: "stepperTrack" + step.index
                visible: step.index > 0
                x: -step.width / 2 + stepperView.circleSize / 2 + 4
                y: circle.y + circle.height / 2 - height / 2
                width: step.width - stepperView.circleSize - 8
                height: 2
                radius: 1
                color: Theme.current.controlBorder

                Rectangle {
                    objectName: "stepperLine" + step.index
                    height: parent.height
                    radius: parent.radius
                    width: step.info.lineFilled ? parent.width : 0
                    color: step.lineColor

                    Behavior on width {
                        NumberAnimation {
                            duration: 600
                            easing.type: Easing.OutCubic
                        }
                    }
                    Behavior on color {
                        ColorAnimation {
                            duration: 800
                        }
                    }
                }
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

                Behavior on color {
                    ColorAnimation {
                        duration: 800
                    }
                }
            }

            // The current circle grows into place whenever it becomes current.
            NumberAnimation {
                id: grow
                target: circle
                property: "scale"
                from: 0.8
                to: 1
                duration: 500
                easing.type: Easing.OutElastic
            }

            onInfoChanged: if (info.current && !grow.running) grow.restart()

            Text {
                objectName: "stepperLabel" + step.index
                anchors.top: circle.bottom
                anchors.topMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: step.width - 4
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 0.95
                text: step.info.label
                color: step.info.current ? Theme.current.foreground : Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pointSize: 9
                font.weight: step.info.current ? Font.Bold : Font.Normal
            }
        }
    }
}
