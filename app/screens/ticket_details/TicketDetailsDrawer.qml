pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The sheet behind the conversation's information button: the ticket's
// title, description and first six files, and for an administrator the six
// statuses as a list (the current one highlighted; a spinner while a change
// runs). Made in the window's root item by the conversation, which hands in
// the ticket and takes `updated`.
//   TicketDetailsDrawer { anchors.fill: parent; ticket: t; onUpdated: t => ...; onClosed: destroy() }
BottomSheet {
    id: sheet
    objectName: "ticketDetailsDrawer"
    Accessible.name: "Ticket Details"
    // Above the pages and routed sheets, below the toasts.
    z: 5000
    openFraction: 0.8
    minFraction: 0.4
    maxFraction: 0.95
    scrollTarget: scroller

    property alias ticket: controller.ticket
    readonly property alias controller: controller
    // Where the keyboard goes back when the sheet closes.
    property Item returnFocusTo: null
    signal updated(ticket ticket)

    // A tile opens its file: a picture in the viewer, anything else outside.
    function openTile(tile) {
        if (tile.kind === "image")
            viewer.show([tile.url], 0)
        else
            opener.openDocument(tile.url)
    }

    onClosed: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
    }
    Component.onCompleted: open()

    TicketDetailsDrawerController {
        id: controller
        objectName: "ticketDetailsDrawerController"
        onUpdated: changed => sheet.updated(changed)
    }
    DocumentOpener {
        id: opener
        shown: sheet.visible
    }
    DocumentOpenerDialogs {
        opener: opener
    }

    SheetHeader {
        id: header
        objectName: "ticketDetailsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Ticket Details"
        onCloseClicked: sheet.close()
    }

    Flickable {
        id: scroller
        objectName: "ticketDetailsScroller"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: Math.max(16, (scroller.width - width) / 2)
            y: 16
            width: Math.min(scroller.width - 32, 720)
            spacing: 16

            component Section: Rectangle {
                id: box
                property string heading
                default property alias body: inner.data
                width: column.width
                implicitHeight: inner.implicitHeight + 28
                radius: 12
                color: Theme.current.cardColor
                border.width: 1
                border.color: Theme.current.border
                Accessible.role: Accessible.Grouping
                Accessible.name: heading
                Column {
                    id: inner
                    x: 14
                    y: 14
                    width: box.width - 28
                    spacing: 8
                    Text {
                        text: box.heading
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                        font.bold: true
                        font.capitalization: Font.AllUppercase
                    }
                }
            }

            Section {
                objectName: "ticketDetailsTitleSection"
                heading: "Title"
                Text {
                    objectName: "ticketDetailsTitle"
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
            }

            Section {
                objectName: "ticketDetailsDescriptionSection"
                heading: "Description"
                TextEdit {
                    objectName: "ticketDetailsDescription"
                    width: parent.width
                    text: controller.description
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    color: Theme.current.foreground
                    selectionColor: Theme.current.primary
                    selectedTextColor: Theme.current.onPrimary
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Section {
                objectName: "ticketDetailsAttachments"
                heading: "Attachments"
                visible: controller.attachments.length > 0
                Grid {
                    id: tiles
                    objectName: "ticketDetailsTiles"
                    width: parent.width
                    columns: 3
                    spacing: 8
                    // Three to a row, never larger than a thumbnail needs.
                    readonly property real side: Math.min(150, Math.floor((width - 2 * spacing) / 3))

                    Repeater {
                        model: controller.attachments
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            required property int index
                            objectName: "ticketDetailsTile_" + index
                            width: tiles.side
                            height: tiles.side
                            radius: 10
                            color: Theme.current.muted
                            border.width: activeFocus ? 2 : 1
                            border.color: activeFocus ? Theme.current.inputFocusedBorder : Theme.current.border
                            clip: true
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: "Open " + modelData.fileName
                            Accessible.onPressAction: sheet.openTile(modelData)
                            Keys.onReturnPressed: sheet.openTile(modelData)
                            Keys.onEnterPressed: sheet.openTile(modelData)
                            Keys.onSpacePressed: sheet.openTile(modelData)

                            TapHandler {
                                onTapped: sheet.openTile(tile.modelData)
                            }
                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                            Image {
                                id: picture
                                objectName: "ticketDetailsTilePicture"
                                anchors.fill: parent
                                anchors.margins: 1
                                visible: tile.modelData.kind === "image"
                                source: visible ? tile.modelData.url : ""
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                sourceSize.width: 320
                                sourceSize.height: 320
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                visible: tile.modelData.kind === "image" && picture.status === Image.Loading
                                running: visible
                            }
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 16
                                spacing: 4
                                visible: tile.modelData.kind !== "image" || picture.status === Image.Error
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.kind === "image" ? "broken_image" : tile.modelData.icon
                                    font.family: "Material Icons"
                                    font.pixelSize: 36
                                    color: Theme.current.mutedForeground
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: tile.modelData.fileName
                                    elide: Text.ElideMiddle
                                    color: Theme.current.foreground
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }
                }
            }

            Section {
                objectName: "ticketDetailsStatusSection"
                heading: "Status"
                visible: controller.canChangeStatus

                BusyIndicator {
                    objectName: "ticketDetailsChanging"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    visible: controller.changing
                    running: visible
                }
                ListView {
                    id: statusList
                    objectName: "ticketDetailsStatusList"
                    visible: !controller.changing
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    spacing: 6
                    model: controller.statuses
                    keyNavigationEnabled: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.List
                    Accessible.name: "Ticket status"
                    Keys.onReturnPressed: controller.changeStatus(controller.statuses[currentIndex].value)
                    Keys.onEnterPressed: controller.changeStatus(controller.statuses[currentIndex].value)
                    Keys.onSpacePressed: controller.changeStatus(controller.statuses[currentIndex].value)
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "ticketDetailsStatus_" + modelData.value
                        width: statusList.width
                        height: 44
                        radius: 10
                        color: modelData.current ? Theme.withAlpha(modelData.color, 0.12)
                                                 : hover.hovered ? Theme.current.hover : "transparent"
                        border.width: modelData.current ? 1.5
                                                        : statusList.activeFocus && statusList.currentIndex === index ? 2 : 0
                        border.color: modelData.current ? modelData.color : Theme.current.inputFocusedBorder
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.label
                        Accessible.checked: modelData.current
                        Accessible.onPressAction: controller.changeStatus(modelData.value)

                        HoverHandler {
                            id: hover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            onTapped: {
                                statusList.currentIndex = row.index
                                controller.changeStatus(row.modelData.value)
                            }
                        }
                        Rectangle {
                            id: dot
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            radius: 5
                            color: row.modelData.color
                        }
                        Text {
                            anchors.left: dot.right
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 14
                            font.weight: row.modelData.current ? Font.DemiBold : Font.Normal
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.modelData.current
                            text: "check"
                            font.family: "Material Icons"
                            font.pixelSize: 18
                            color: row.modelData.color
                        }
                    }
                }
            }
        }
    }

    AttachmentImageViewer {
        id: viewer
        returnFocusTo: scroller
    }
}
