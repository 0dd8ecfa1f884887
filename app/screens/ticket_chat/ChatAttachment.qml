pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// One attachment inside a bubble, by its file's ending: a picture in a
// 200 x 200 box (a spinner while it downloads, a broken image if it fails),
// a video or audio tile, or a file icon with its label and size. Pressing
// it (click, Enter or Space) opens it.
Item {
    id: tile

    required property var modelData
    property bool own: false
    property color textColor
    property int maxWidth: 256
    signal opened(var attachment)

    readonly property string kind: modelData.kind
    readonly property bool boxed: kind === "image" || kind === "video"

    implicitWidth: boxed ? 200 : Math.min(maxWidth, fileRow.implicitWidth + 16)
    implicitHeight: boxed ? 200 : 48
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: "Open " + modelData.label + " " + modelData.fileName
    Accessible.onPressAction: opened(modelData)
    Keys.onReturnPressed: opened(modelData)
    Keys.onEnterPressed: opened(modelData)
    Keys.onSpacePressed: opened(modelData)

    TapHandler {
        onTapped: tile.opened(tile.modelData)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.boxed ? Theme.current.muted : Theme.withAlpha(Theme.current.surface, 0.25)
        border.width: tile.activeFocus ? 2 : 0
        border.color: Theme.current.inputFocusedBorder
    }

    Item {
        anchors.fill: parent
        // A picture.
        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 2
            visible: tile.kind === "image"
            source: visible ? tile.modelData.url : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            sourceSize.width: 400
            sourceSize.height: 400
            clip: true
        }
        Rectangle {
            anchors.fill: parent
            visible: tile.kind === "image" && picture.status === Image.Loading
            radius: 10
            color: Theme.withAlpha(Theme.current.scrim, 0.4)
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
            }
        }
        Text {
            anchors.centerIn: parent
            visible: tile.kind === "image" && picture.status === Image.Error
            text: "broken_image"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: Theme.current.mutedForeground
        }

        // A video.
        Text {
            anchors.centerIn: parent
            visible: tile.kind === "video"
            text: "play_circle"
            font.family: "Material Icons"
            font.pixelSize: 56
            color: Theme.current.mutedForeground
        }

        // Audio or any other file.
        Row {
            id: fileRow
            visible: !tile.boxed
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tile.kind === "audio" ? "play_circle" : tile.modelData.icon
                font.family: "Material Icons"
                font.pixelSize: 32
                color: tile.textColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: Math.min(implicitWidth, tile.maxWidth - 64)
                    text: tile.modelData.fileName
                    elide: Text.ElideMiddle
                    color: tile.textColor
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                }
                Text {
                    text: tile.modelData.label + "  " + tile.modelData.sizeText
                    color: tile.textColor
                    opacity: 0.75
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 11
                }
            }
        }
    }
}
