pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The support inbox (route /app/support). From 600 wide: the list on the
// left (30 % for an administrator), the selected conversation on the right.
// Below that: the list, or the selected conversation over the whole page
// with a back control. A user's view has "New Ticket" (a floating button
// when narrow); an administrator's lists every ticket. Enter in the search
// field searches; the list takes Up/Down and Enter.
Item {
    id: page
    objectName: "ticketsScreen"
    Accessible.role: Accessible.Pane
    Accessible.name: "Support"

    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property bool wide: width >= 600
    readonly property bool admin: controller.admin
    readonly property bool hasSelection: controller.selectedId.length > 0

    TicketsScreenController {
        id: controller
        objectName: "ticketsScreenController"
    }

    // The list pane: header (user, wide), search, then the list or its state.
    Rectangle {
        id: listPane
        objectName: "ticketListPane"
        visible: controller.signedIn && (page.wide || !page.hasSelection)
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: !page.wide ? page.width : page.admin ? page.width * 0.3 : Math.max(300, page.width * 0.36)
        color: Theme.current.pageBackground

        Item {
            id: listHeader
            objectName: "ticketListHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            height: !page.admin && page.wide ? 44 : 0
            visible: height > 0

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Support Tickets"
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PrimaryButton {
                objectName: "newTicketButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                height: 36
                text: "New Ticket"
                onClicked: controller.openNewTicket()
            }
        }

        FormField {
            id: search
            objectName: "ticketSearchField"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: listHeader.bottom
            anchors.margins: 12
            placeholderText: page.admin || page.wide ? "Search..." : "Search conversations..."
            Accessible.name: "Search tickets"
            onAccepted: controller.submitSearch(text)
            Keys.onDownPressed: list.forceActiveFocus()
        }

        Item {
            id: listArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: search.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom

            BusyIndicator {
                objectName: "ticketListLoading"
                anchors.centerIn: parent
                visible: controller.showSpinner
                running: visible
            }

            Column {
                objectName: "ticketListError"
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 8
                visible: !controller.showSpinner && controller.errorText.length > 0
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.admin
                    text: "error_outline"
                    font.family: "Material Icons"
                    font.pixelSize: 40
                    color: Theme.current.danger
                }
                Text {
                    objectName: "ticketListErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: controller.errorText
                    color: Theme.current.danger
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
                TextButton {
                    objectName: "ticketListRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Retry"
                    onClicked: controller.reload()
                }
            }

            Column {
                objectName: "ticketListEmpty"
                anchors.centerIn: parent
                spacing: 8
                visible: !controller.showSpinner && controller.errorText.length === 0 && controller.empty
                         && !controller.loading
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "chat_bubble_outline"
                    font.family: "Material Icons"
                    font.pixelSize: 40
                    color: Theme.current.mutedForeground
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.admin ? "No tickets yet" : "No conversations yet"
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
            }

            ListView {
                id: list
                objectName: "ticketList"
                anchors.fill: parent
                clip: true
                visible: !controller.showSpinner && controller.errorText.length === 0 && !controller.empty
                model: controller.rows
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: page.admin ? Flickable.StopAtBounds : Flickable.DragOverBounds
                Accessible.role: Accessible.List
                Accessible.name: page.admin ? "Tickets" : "Conversations"
                // The user's list reloads when pulled past its top.
                onDragEnded: if (!page.admin && contentY < -72) controller.reload()
                Keys.onReturnPressed: controller.selectRow(currentIndex)
                Keys.onEnterPressed: controller.selectRow(currentIndex)

                delegate: TicketRow {
                    width: ListView.view.width
                    avatarSize: page.admin ? 48 : 56
                    selected: ticketId === controller.selectedId && !page.admin && page.wide
                    current: ListView.isCurrentItem && list.activeFocus
                    onTapped: {
                        list.currentIndex = index
                        controller.select(ticketId)
                    }
                }
            }
        }

        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            visible: page.wide
            color: Theme.current.border
        }
    }

    // The conversation, or the invitation to pick one.
    Item {
        id: conversationPane
        objectName: "ticketConversationPane"
        visible: controller.signedIn && (page.wide || page.hasSelection)
        anchors.left: page.wide ? listPane.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Column {
            objectName: "ticketNoSelection"
            anchors.centerIn: parent
            spacing: 8
            visible: !page.hasSelection
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "chat"
                font.family: "Material Icons"
                font.pixelSize: 48
                color: Theme.current.mutedForeground
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.admin ? "Select a ticket to view conversation" : "Select a conversation to start chatting"
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
            }
        }

        TicketChatPanel {
            objectName: "ticketChatPane"
            anchors.fill: parent
            visible: page.hasSelection
            ticketId: controller.selectedId
            // Back to the list: on narrow windows, and always for an administrator.
            hasBack: !page.wide || page.admin
            onUpdated: ticket => controller.ticketUpdated(ticket)
            onBack: controller.clearSelection()
        }
    }

    // "New Ticket" on narrow windows, never for an administrator.
    PrimaryButton {
        objectName: "newTicketFloatingButton"
        visible: controller.signedIn && !page.admin && !page.wide && !page.hasSelection
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 140
        height: 48
        text: "New Ticket"
        onClicked: controller.openNewTicket()
    }
}
