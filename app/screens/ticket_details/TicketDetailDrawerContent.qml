pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The content of the routed sheet "ticketDetails": a close control, the
// ticket's title (two lines at most) and its status, which an administrator
// changes with a compact selector; below, the live conversation.
Item {
    id: content
    objectName: "ticketDetailDrawerContent"
    Accessible.role: Accessible.Pane
    Accessible.name: "Support Ticket"

    // Handed in by the sheet that shows this content (DrawerHost).
    property string itemId
    property string drawerType
    property string contentName
    property BottomSheet sheet: null
    signal close()

    readonly property alias controller: controller

    TicketDetailDrawerController {
        id: controller
        objectName: "ticketDetailDrawerController"
        ticketId: content.itemId
    }

    Item {
        id: header
        objectName: "ticketDrawerHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.max(64, titleColumn.implicitHeight + 20)

        IconButton {
            id: closeButton
            objectName: "ticketDrawerClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "close"
            tip: "Close"
            onClicked: content.close()
        }
        Column {
            id: titleColumn
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.right: selector.visible ? selector.left : parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "ticketDrawerTitle"
                width: parent.width
                text: controller.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "ticketDrawerStatus"
                visible: !controller.canChangeStatus && controller.hasTicket
                text: controller.statusLabel
                color: controller.statusColor
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        // An administrator's status: a compact menu of the six, bordered in the current colour.
        ComboBox {
            id: selector
            objectName: "ticketStatusSelector"
            visible: controller.canChangeStatus && controller.hasTicket
            enabled: !controller.changing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 200
            height: 36
            model: controller.statusOptions
            textRole: "label"
            valueRole: "value"
            currentIndex: count > 0 ? indexOfValue(controller.status) : -1
            Accessible.name: "Ticket status"
            onActivated: index => controller.changeStatus(valueAt(index))

            contentItem: Row {
                leftPadding: 10
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: selector.currentIndex >= 0 ? controller.statusOptions[selector.currentIndex].icon : ""
                    font.family: "Material Icons"
                    font.pixelSize: 16
                    color: controller.statusColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: selector.displayText
                    color: controller.statusColor
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            background: Rectangle {
                radius: 8
                color: Theme.withAlpha(controller.statusColor, 0.1)
                border.width: 1
                border.color: controller.statusColor
            }
            delegate: ItemDelegate {
                id: choice
                required property int index
                required property var modelData
                objectName: "statusChoice_" + modelData.value
                width: selector.width
                contentItem: Row {
                    spacing: 8
                    Text {
                        text: choice.modelData.icon
                        font.family: "Material Icons"
                        font.pixelSize: 16
                        color: choice.modelData.color
                    }
                    Text {
                        text: choice.modelData.label
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
                    }
                }
                background: Rectangle {
                    color: choice.highlighted ? Theme.current.hover : Theme.current.cardColor
                }
                highlighted: selector.highlightedIndex === index
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.separator
        }
    }

    BusyIndicator {
        objectName: "ticketDrawerLoading"
        anchors.centerIn: body
        visible: controller.loading
        running: visible
    }
    Column {
        objectName: "ticketDrawerError"
        anchors.centerIn: body
        width: parent.width - 48
        spacing: 8
        visible: !controller.loading && !controller.hasTicket
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 40
            color: Theme.current.danger
        }
        Text {
            objectName: "ticketDrawerErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.errorText
            color: Theme.current.danger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TicketChatPanel {
            anchors.fill: parent
            visible: controller.hasTicket
            ticketId: content.itemId
            onUpdated: changed => controller.ticketUpdated(changed)
        }
    }
}
