pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// One booked block of a room's day: the room with the request's status, its
// date, time, purpose and who booked it. The keyboard goes back to the block
// that opened it when it closes.
RoomsSheet {
    id: sheet

    // roomLabel, roomIcon, chipText, chipLevel, date, time, purpose, bookedBy.
    property var details: ({})
    property Item opener: null

    function show(values: var, from: Item) {
        details = values
        opener = from
        open()
    }
    function levelColour(level: string): color {
        return level === "danger" ? Theme.current.danger
             : level === "warning" ? Theme.current.warning : Theme.current.success
    }

    title: "Booking details"
    openFraction: 0.45
    minFraction: 0.35
    maxFraction: 0.9
    onFinished: if (opener) opener.forceActiveFocus()

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64

        Rectangle {
            id: iconBox
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 10
            color: Theme.current.muted
            Text {
                anchors.centerIn: parent
                text: sheet.details.roomIcon ?? ""
                font.family: "Material Icons"
                font.pixelSize: 22
                color: Theme.current.onSurface
            }
        }
        Text {
            id: roomName
            anchors.left: iconBox.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - iconBox.width - chip.width - 100)
            text: sheet.details.roomLabel ?? ""
            elide: Text.ElideRight
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            id: chip
            objectName: "roomSlotChip"
            anchors.left: roomName.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 10
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            text: sheet.details.chipText ?? ""
            color: sheet.levelColour(sheet.details.chipLevel ?? "")
            font.family: Theme.current.textFontFamily
            font.pixelSize: 12
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: "Status " + text
            background: Rectangle {
                radius: 10
                color: Theme.withAlpha(chip.color, 0.15)
            }
        }
        IconButton {
            objectName: "roomSlotClose"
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

    Column {
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        DetailRow { label: "Date"; value: sheet.details.date ?? "" }
        DetailRow { label: "Time"; value: sheet.details.time ?? "" }
        DetailRow { label: "Purpose"; value: sheet.details.purpose ?? "" }
        DetailRow { label: "Booked by"; value: sheet.details.bookedBy ?? "" }
    }

    component DetailRow: Item {
        id: detail
        property string label
        property string value
        width: parent ? parent.width : 0
        height: Math.max(44, valueText.implicitHeight + 20)
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 110
            text: detail.label
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        Text {
            id: valueText
            objectName: "roomSlot_" + detail.label
            anchors.verticalCenter: parent.verticalCenter
            x: 110
            width: parent.width - 110
            text: detail.value
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.current.divider
        }
    }
}
