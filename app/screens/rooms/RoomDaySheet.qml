pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A room on the selected day: its header with "Book" and the timeline from
// 08:00 to 20:00, free rows and booked blocks. Tab reaches "Book", the close
// button and each block; Enter on a block opens its details.
RoomsSheet {
    id: sheet

    required property RoomsScreenController controller

    // "Book": the page closes this sheet and opens the form.
    signal bookClicked()
    // A block of the timeline was opened (its row, the item to hand the keyboard back to).
    signal slotOpened(int row, Item opener)

    title: controller.openRoomLabel
    openFraction: 0.7
    minFraction: 0.4
    maxFraction: 0.9
    scrollTarget: list

    Item {
        id: header
        objectName: "roomDayHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        Accessible.role: Accessible.TitleBar
        Accessible.name: sheet.controller.openRoomLabel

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
                text: sheet.controller.openRoomIcon
                font.family: "Material Icons"
                font.pixelSize: 22
                color: Theme.current.onSurface
            }
        }
        Column {
            anchors.left: iconBox.right
            anchors.leftMargin: 12
            anchors.right: bookButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "roomDayTitle"
                width: parent.width
                text: sheet.controller.openRoomLabel
                elide: Text.ElideRight
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                objectName: "roomDaySubtitle"
                width: parent.width
                text: sheet.controller.openRoomSubtitle
                elide: Text.ElideRight
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
            }
        }
        PrimaryButton {
            id: bookButton
            objectName: "roomDayBook"
            anchors.right: closeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            height: 38
            text: "Book"
            symbol: "add"
            onClicked: sheet.bookClicked()
        }
        IconButton {
            id: closeButton
            objectName: "roomDayClose"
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

    ListView {
        id: list
        objectName: "roomTimeline"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        topMargin: 12
        bottomMargin: 12
        clip: true
        spacing: 1
        boundsBehavior: Flickable.StopAtBounds
        model: sheet.controller.timeline
        Accessible.role: Accessible.List
        Accessible.name: "Timeline of " + sheet.controller.openRoomLabel

        delegate: Item {
            id: row
            required property int index
            required property bool booked
            required property string timeText
            required property string rangeText
            required property bool approved
            required property string tag
            required property string purpose
            required property string bookedBy
            required property bool spansRows
            required property int rowHeight
            readonly property color tone: approved ? Theme.current.success : Theme.current.warning

            width: list.width
            height: rowHeight

            Text {
                id: time
                x: 16
                y: row.booked ? 8 : (row.height - height) / 2
                width: 48
                text: row.timeText
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
            }

            // A free half hour: an empty bar, no taps.
            Rectangle {
                visible: !row.booked
                anchors.left: time.right
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                height: 24
                radius: 6
                color: "transparent"
                border.width: 1
                border.color: Theme.current.divider
            }

            // A booked block: opens its details.
            AbstractButton {
                id: block
                objectName: "timelineBlock_" + row.timeText
                visible: row.booked
                anchors.left: time.right
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.topMargin: 1
                anchors.bottomMargin: 1
                focusPolicy: row.booked ? Qt.StrongFocus : Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: row.rangeText + ", " + row.tag + (row.purpose !== "" ? ", " + row.purpose : "")
                onClicked: sheet.slotOpened(row.index, block)
                Keys.onReturnPressed: sheet.slotOpened(row.index, block)
                Keys.onEnterPressed: sheet.slotOpened(row.index, block)
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(row.index, ListView.Contain)

                background: Rectangle {
                    radius: 8
                    color: Theme.withAlpha(row.tone, block.hovered ? 0.22 : 0.14)
                    border.width: block.visualFocus ? 2 : 1
                    border.color: block.visualFocus ? Theme.current.borderStrong : Theme.withAlpha(row.tone, 0.5)
                }
                contentItem: Column {
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    spacing: 2
                    clip: true
                    Row {
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.approved ? "check_circle" : "schedule"
                            font.family: "Material Icons"
                            font.pixelSize: 16
                            color: row.tone
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.rangeText
                            color: Theme.current.onSurface
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 1
                            bottomPadding: 1
                            text: row.tag
                            color: row.tone
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 10
                            font.bold: true
                            background: Rectangle {
                                radius: 6
                                color: Theme.withAlpha(row.tone, 0.18)
                            }
                        }
                    }
                    Text {
                        visible: row.spansRows && row.purpose !== ""
                        width: block.width - 20
                        text: row.purpose
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                    }
                    Text {
                        visible: row.spansRows
                        width: block.width - 20
                        text: row.bookedBy
                        elide: Text.ElideRight
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
