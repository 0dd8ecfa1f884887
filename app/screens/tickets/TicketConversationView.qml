pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The selected ticket's conversation as the inbox holds it: a header with
// the title and status (and a back control where the list is hidden), then
// the messages oldest first, the newest in view.
Item {
    id: view
    objectName: "ticketConversationView"
    Accessible.role: Accessible.Pane
    Accessible.name: ticket.title

    property ticket ticket
    property bool showBack: false
    signal back()

    Keys.onEscapePressed: if (showBack) back()

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60

        IconButton {
            id: backButton
            objectName: "ticketBackButton"
            visible: view.showBack
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow_back"
            tip: "Back"
            onClicked: view.back()
        }
        Column {
            anchors.left: backButton.visible ? backButton.right : parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "ticketConversationTitle"
                width: parent.width
                text: view.ticket.title
                elide: Text.ElideRight
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                width: parent.width
                text: view.ticket.createdBy.name
                elide: Text.ElideRight
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.border
        }
    }

    // The request itself, above the messages.
    Rectangle {
        id: request
        objectName: "ticketDescription"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        height: description.implicitHeight + 20
        radius: 12
        color: Theme.current.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: view.ticket.description
        Text {
            id: description
            x: 12
            y: 10
            width: parent.width - 24
            text: view.ticket.description
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }

    ListView {
        id: messages
        objectName: "ticketConversationMessages"
        anchors.top: request.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        clip: true
        spacing: 8
        model: view.ticket.messages
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Messages"
        onCountChanged: positionViewAtEnd()
        delegate: Rectangle {
            id: bubble
            required property var modelData
            readonly property bool fromCreator: modelData.author.id === view.ticket.createdBy.id
            x: fromCreator ? 0 : messages.width - width
            width: Math.min(messages.width * 0.75, Math.max(body.implicitWidth, meta.implicitWidth) + 24)
            height: body.implicitHeight + meta.implicitHeight + 20
            radius: 12
            color: fromCreator ? Theme.current.muted : Theme.withAlpha(Theme.current.accent, 0.14)
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.author.name + ": " + modelData.content
            Text {
                id: body
                x: 12
                y: 8
                width: Math.min(implicitWidth, messages.width * 0.75 - 24)
                text: bubble.modelData.content.length > 0 ? bubble.modelData.content
                                                          : (bubble.modelData.attachments.length + " attachment(s)")
                wrapMode: Text.Wrap
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
            }
            Text {
                id: meta
                x: 12
                anchors.top: body.bottom
                anchors.topMargin: 4
                text: bubble.modelData.author.name + " · " + Qt.formatDateTime(bubble.modelData.createdAt, "MMM d, HH:mm")
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 11
            }
        }
    }
}
