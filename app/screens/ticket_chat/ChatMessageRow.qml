pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// One line of the conversation: a message bubble (own on the right, others
// on the left, at most 280 wide, the lower corner on the sender's side
// sharper), a message being sent, or the spinner while older ones load.
// Under a bubble: the time and the read mark (before the time on own
// bubbles, after it on the others').
Item {
    id: row

    required property int index
    required property string key
    required property string kind
    required property bool own
    required property string authorName
    required property string content
    required property string time
    required property bool read
    required property var attachments
    required property bool uploading
    required property bool failed
    required property string fileName
    required property string fileKind
    required property string fileIcon
    required property string fileTypeLabel
    property color readColor
    // The keyboard's current line in the list.
    property bool current: false

    signal attachmentOpened(var attachment)

    readonly property bool pending: kind === "pending"
    readonly property bool hasText: content.trim().length > 0
    readonly property color bubbleColor: own ? Theme.current.primary : Theme.current.muted
    readonly property color textColor: own ? Theme.current.onPrimary : Theme.current.foreground
    readonly property int maxBubble: 280

    height: kind === "spinner" ? 40 : bubble.height + meta.height + 4
    Accessible.role: Accessible.ListItem
    Accessible.name: kind === "spinner" ? "Loading older messages"
                                        : (own ? "You" : authorName) + ", " + time + ": "
                                          + (hasText ? content : "attachment")
                                          + (pending ? (failed ? ", failed" : uploading ? ", sending" : ", sent")
                                                     : (read ? ", read" : ""))

    BusyIndicator {
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: row.kind === "spinner"
        running: visible
    }

    Rectangle {
        id: bubble
        visible: row.kind !== "spinner"
        x: row.own ? row.width - width : 0
        width: Math.min(row.maxBubble, Math.max(body.implicitWidth, 40) + 24)
        height: body.implicitHeight + 16
        radius: 12
        color: row.bubbleColor
        border.width: row.current ? 2 : 0
        border.color: Theme.current.inputFocusedBorder

        // The sharper lower corner on the sender's side.
        Rectangle {
            width: 12
            height: 12
            radius: 3
            color: row.bubbleColor
            anchors.bottom: parent.bottom
            x: row.own ? parent.width - width : 0
        }

        Column {
            id: body
            x: 12
            y: 8
            spacing: 6
            width: Math.min(implicitWidth, row.maxBubble - 24)

            // Attachments of a delivered message, in order.
            Repeater {
                model: row.kind === "message" ? row.attachments : []
                delegate: ChatAttachment {
                    own: row.own
                    textColor: row.textColor
                    maxWidth: row.maxBubble - 24
                    onOpened: attachment => row.attachmentOpened(attachment)
                }
            }

            // The file of a message being sent.
            Loader {
                active: row.pending && row.fileName.length > 0
                visible: active
                sourceComponent: Rectangle {
                    width: row.fileKind === "image" || row.fileKind === "video" ? 200 : 220
                    height: row.fileKind === "image" || row.fileKind === "video" ? 200 : 52
                    radius: 8
                    color: Theme.withAlpha(Theme.current.surface, 0.3)
                    border.width: 1
                    border.color: Theme.withAlpha(row.textColor, 0.4)
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            text: row.fileKind === "video" ? "play_circle" : row.fileKind === "audio" ? "play_arrow"
                                                                                                       : row.fileIcon
                            font.family: "Material Icons"
                            font.pixelSize: 28
                            color: row.textColor
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: 150
                                text: row.fileName
                                elide: Text.ElideMiddle
                                color: row.textColor
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 13
                            }
                            Text {
                                text: row.uploading ? "Uploading..." : row.fileTypeLabel
                                color: row.textColor
                                opacity: 0.8
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }

            Text {
                id: textBody
                visible: row.hasText
                width: Math.min(implicitWidth, row.maxBubble - 24)
                text: row.content
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.textColor
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
            }

            Row {
                visible: row.failed
                spacing: 4
                Text {
                    text: "error"
                    font.family: "Material Icons"
                    font.pixelSize: 16
                    color: Theme.current.danger
                }
                Text {
                    text: "Failed"
                    color: Theme.current.danger
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    Row {
        id: meta
        visible: row.kind !== "spinner"
        anchors.top: bubble.bottom
        anchors.topMargin: 3
        x: row.own ? row.width - width - 2 : 2
        spacing: 4
        layoutDirection: row.own ? Qt.LeftToRight : Qt.RightToLeft
        Text {
            objectName: "readMark"
            visible: !row.failed
            // Pending: one check while it is posted, two after.
            text: row.pending && row.uploading ? "done" : "done_all"
            font.family: "Material Icons"
            font.pixelSize: 14
            color: !row.pending && row.read ? row.readColor : Theme.current.mutedForeground
        }
        Text {
            text: row.time
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 11
        }
    }
}
