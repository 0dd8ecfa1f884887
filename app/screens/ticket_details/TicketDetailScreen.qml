pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The page of one ticket, for links straight to it (/app/support/:id): a top
// bar (back to the inbox, the title and the status, the information button)
// over the live conversation, which keeps the bar in step. The information
// button shows the title, the description and the status, priority and
// category in a sheet. Escape goes back.
Rectangle {
    id: page
    objectName: "ticketDetailScreen"
    color: Theme.current.pageBackground
    Accessible.role: Accessible.Pane
    Accessible.name: "Support Ticket " + controller.title

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    property BottomSheet infoSheet: null

    function showInfo() {
        if (infoSheet || !controller.hasTicket)
            return
        const top = page.Window.contentItem
        if (!top)
            return
        let host = page
        while (host.parent && host.parent !== top)
            host = host.parent
        infoSheet = infoComponent.createObject(host)
    }
    Component.onDestruction: if (infoSheet) infoSheet.destroy()

    TicketDetailScreenController {
        id: controller
        objectName: "ticketDetailScreenController"
        ticketId: page.routeParams.id ?? ""
    }

    Keys.onEscapePressed: controller.back()

    Rectangle {
        id: topBar
        objectName: "ticketDetailTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        color: Theme.current.surface

        IconButton {
            id: backButton
            objectName: "ticketDetailBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow_back"
            tip: "Back"
            onClicked: controller.back()
        }
        Column {
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.right: infoButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "ticketDetailTitle"
                width: parent.width
                text: controller.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 17
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "ticketDetailStatus"
                visible: controller.hasTicket
                text: controller.statusLabel
                color: controller.statusColor
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: "Status: " + text
            }
        }
        BusyIndicator {
            objectName: "ticketDetailLoading"
            anchors.right: infoButton.left
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            visible: controller.loading
            running: visible
        }
        IconButton {
            id: infoButton
            objectName: "ticketDetailInfoButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            enabled: controller.hasTicket
            symbol: "info_outline"
            tip: "Ticket details"
            onClicked: page.showInfo()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.border
        }
    }

    TicketChatPanel {
        id: chat
        objectName: "ticketDetailChat"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        showHeader: false
        hasBack: true
        ticketId: controller.ticketId
        focus: true
        onUpdated: ticket => controller.ticketUpdated(ticket)
        onBack: controller.back()
    }

    Component {
        id: infoComponent

        BottomSheet {
            id: info
            objectName: "ticketDetailInfoSheet"
            Accessible.name: "Ticket Details"
            anchors.fill: parent
            z: 5000
            openFraction: 0.5
            minFraction: 0.3
            maxFraction: 0.9
            scrollTarget: infoScroller
            onClosed: {
                if (page.infoSheet === info)
                    page.infoSheet = null
                chat.forceActiveFocus()
                destroy()
            }
            Component.onCompleted: open()

            SheetHeader {
                id: infoHeader
                anchors.left: parent.left
                anchors.right: parent.right
                title: "Ticket Details"
                onCloseClicked: info.close()
            }
            Flickable {
                id: infoScroller
                anchors.top: infoHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentWidth: width
                contentHeight: infoColumn.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: infoColumn
                    x: Math.max(16, (infoScroller.width - width) / 2)
                    y: 16
                    width: Math.min(infoScroller.width - 32, 720)
                    spacing: 10

                    component Heading: Text {
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                        font.bold: true
                        font.capitalization: Font.AllUppercase
                    }
                    Heading {
                        text: "Title"
                    }
                    Text {
                        objectName: "ticketDetailInfoTitle"
                        width: parent.width
                        text: controller.title
                        wrapMode: Text.Wrap
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 16
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Heading {
                        text: "Description"
                        topPadding: 6
                    }
                    Text {
                        objectName: "ticketDetailInfoDescription"
                        width: parent.width
                        text: controller.description
                        wrapMode: Text.Wrap
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 14
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Flow {
                        objectName: "ticketDetailInfoChips"
                        width: parent.width
                        spacing: 8
                        topPadding: 6
                        Repeater {
                            model: controller.chips
                            delegate: Rectangle {
                                id: chip
                                required property string modelData
                                width: chipText.implicitWidth + 24
                                height: 30
                                radius: 15
                                color: Theme.current.muted
                                border.width: 1
                                border.color: Theme.current.border
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData
                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: chip.modelData
                                    color: Theme.current.foreground
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
