pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The back of a visitor's access badge, the size and look of its front:
// the logo, the venue, and the framed "VISITOR INSTRUCTIONS" with their
// four numbered lines.
//   AccessBadgeBack { controller: badgeController; dark: true }
AccessBadgeFrame {
    id: back
    objectName: "accessBadgeBack"

    property AccessBadgeController controller
    property bool dark: false

    width: 400
    height: 462
    look: dark ? Theme.dark : Theme.light
    Accessible.role: Accessible.Grouping
    Accessible.name: "Back of the access ticket"

    Column {
        id: heading
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56
        width: parent.width - 48
        spacing: 10

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 206
            height: 30
            fillMode: Image.PreserveAspectFit
            sourceSize.height: 60
            source: AppAssets.url(back.dark ? "logos/quorin-scheduler-logo-w.svg"
                                            : "logos/quorin-scheduler-logo-b.svg")
            Accessible.role: Accessible.Graphic
            Accessible.name: "Quorin Scheduler"
        }
        Text {
            objectName: "accessBadgeBackOffice"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: back.controller ? back.controller.officeLine : ""
            color: back.look.mutedForeground
            font.family: back.look.textFontFamily
            font.pixelSize: 14
        }
    }

    Rectangle {
        objectName: "accessBadgeInstructions"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: heading.bottom
        anchors.topMargin: 40
        width: parent.width - 64
        height: instructions.implicitHeight + 48
        radius: 12
        color: Theme.withAlpha(back.look.foreground, 0.03)
        border.width: 1
        border.color: back.look.border

        Column {
            id: instructions
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 14

            BadgeLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                look: back.look
                font.pixelSize: 12
                text: "VISITOR INSTRUCTIONS"
            }

            Repeater {
                model: back.controller ? back.controller.instructions : []

                Row {
                    id: line
                    required property int index
                    required property string modelData

                    width: instructions.width
                    spacing: 12

                    Rectangle {
                        width: 22
                        height: 22
                        radius: 11
                        color: back.look.accent

                        Text {
                            anchors.centerIn: parent
                            text: line.index + 1
                            color: back.look.onAccent
                            font.family: back.look.textFontFamily
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: line.width - 22 - line.spacing
                        wrapMode: Text.Wrap
                        text: line.modelData
                        color: back.look.foreground
                        font.family: back.look.textFontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
