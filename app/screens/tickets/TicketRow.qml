import QtQuick
import Nimbrel.App

// One line of the support inbox: the avatar with the status badge, the title
// and the time, the preview and the unread pill; or the separator before the
// archived conversations. Unread lines draw their texts stronger.
Item {
    id: row
    objectName: separator ? "ticketSeparator" : "ticketRow_" + ticketId

    required property int index
    required property string ticketId
    required property bool separator
    required property string title
    required property string preview
    required property string time
    required property int unread
    required property string unreadText
    required property string person
    required property string avatarUrl
    required property string initial
    required property string statusIcon
    required property color statusColor
    required property string statusName
    property int avatarSize: 56
    property bool selected: false
    property bool current: false

    signal tapped()

    height: separator ? 40 : avatarSize + 24
    Accessible.role: separator ? Accessible.Separator : Accessible.ListItem
    Accessible.name: separator ? title
                               : title + ", " + statusName + (unread > 0 ? ", " + unreadText + " unread" : "")
                                 + ", " + preview

    Row {
        visible: row.separator
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        spacing: 8
        Text {
            text: "archive"
            font.family: "Material Icons"
            font.pixelSize: 18
            color: Theme.current.mutedForeground
        }
        Text {
            text: row.title
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        visible: !row.separator
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 10
        color: row.selected ? Theme.current.selection : mouse.containsMouse ? Theme.current.hoverSubtle : "transparent"
        border.width: row.current ? 2 : 0
        border.color: Theme.current.accent

        Item {
            id: avatarBox
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: row.avatarSize
            height: row.avatarSize

            RoundAvatar {
                anchors.fill: parent
                source: row.avatarUrl
                initial: row.initial
                backdrop: Theme.current.pageBackground
            }
            Rectangle {
                objectName: "ticketStatusBadge"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 20
                height: 20
                radius: 10
                color: row.statusColor
                border.width: 2
                border.color: Theme.current.pageBackground
                Text {
                    anchors.centerIn: parent
                    text: row.statusIcon
                    font.family: "Material Icons"
                    font.pixelSize: 12
                    color: Theme.current.onAccent
                }
            }
        }

        Column {
            anchors.left: avatarBox.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Item {
                width: parent.width
                height: titleText.implicitHeight
                Text {
                    id: titleText
                    objectName: "ticketRowTitle"
                    anchors.left: parent.left
                    anchors.right: timeText.left
                    anchors.rightMargin: 8
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 15
                    font.weight: row.unread > 0 ? Font.Bold : Font.Medium
                }
                Text {
                    id: timeText
                    objectName: "ticketRowTime"
                    anchors.right: parent.right
                    text: row.time
                    color: row.unread > 0 ? Theme.current.foreground : Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
            }
            Item {
                width: parent.width
                height: Math.max(previewText.implicitHeight, pill.height)
                Text {
                    id: previewText
                    objectName: "ticketRowPreview"
                    anchors.left: parent.left
                    anchors.right: pill.visible ? pill.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.preview
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.unread > 0 ? Theme.current.foreground : Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                }
                Rectangle {
                    id: pill
                    objectName: "ticketUnreadPill"
                    visible: row.unread > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(22, pillText.implicitWidth + 12)
                    height: 20
                    radius: 10
                    color: Theme.current.accent
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: row.unreadText
                        color: Theme.current.onAccent
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.tapped()
        }
    }
}
