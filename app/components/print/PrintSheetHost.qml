pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The client's own print sheet, over the pages and the routed sheets: for
// systems whose printing facility has no print dialog, each request to print
// shows here with the system's printers (the default one chosen), the
// copies, "Cancel" and "Print". Escape, a tap outside or a drag down
// dismisses it; the keyboard goes back to whoever had it.
//   PrintSheetHost { anchors.fill: parent }
Item {
    id: host
    objectName: "printSheetHost"

    // The sheet on screen, or null.
    property Item openSheet: null
    // Who had the keyboard when the sheet opened.
    property Item returnFocusTo: null

    function sync() {
        if (controller.open && !openSheet) {
            returnFocusTo = host.Window.activeFocusItem
            openSheet = sheetComponent.createObject(host)
        } else if (!controller.open && openSheet) {
            openSheet.close()
        }
    }

    PrintSheetController {
        id: controller
        objectName: "printSheetController"
        onChanged: host.sync()
    }

    Component {
        id: sheetComponent

        BottomSheet {
            id: printSheet
            objectName: "printSheet"
            anchors.fill: parent
            Accessible.name: "Print"

            // As high as its content, within 90 % of the window.
            readonly property real wanted: Math.min(0.9, (body.implicitHeight + 44) / Math.max(1, host.height))
            readonly property real columnWidth: Math.min(width - 32, 520)
            openFraction: wanted
            minFraction: wanted
            maxFraction: wanted
            onWantedChanged: refit.restart()

            // Moves to the new height once the range has followed too.
            Timer {
                id: refit
                interval: 0
                onTriggered: if (!printSheet.closing) printSheet.animateTo(printSheet.wanted, 150)
            }

            onDismissedByUser: controller.dismiss()
            onClosed: {
                if (host.openSheet === printSheet)
                    host.openSheet = null
                if (host.returnFocusTo)
                    host.returnFocusTo.forceActiveFocus()
                host.returnFocusTo = null
                destroy()
                // A request that came while this sheet was leaving.
                host.sync()
            }
            Component.onCompleted: {
                open()
                if (printerList.count > 0)
                    printerList.forceActiveFocus()
                else
                    cancelButton.forceActiveFocus()
            }

            Column {
                id: body
                width: parent.width
                spacing: 16

                SheetHeader {
                    width: parent.width
                    title: "Print"
                    onCloseClicked: controller.dismiss()
                }

                Text {
                    objectName: "printSheetDocument"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: printSheet.columnWidth
                    elide: Text.ElideRight
                    text: controller.title
                    color: Theme.current.textSubtle
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                }

                FieldLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: printSheet.columnWidth
                    text: "Printer"
                }

                ListView {
                    id: printerList
                    objectName: "printSheetPrinters"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: printSheet.columnWidth
                    height: Math.min(count, 4) * 52
                    visible: count > 0
                    clip: true
                    model: controller.printers
                    currentIndex: controller.chosen
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    Accessible.role: Accessible.List
                    Accessible.name: "Printers"
                    onCurrentIndexChanged: controller.chosen = currentIndex
                    Keys.onReturnPressed: controller.printChosen()
                    Keys.onEnterPressed: controller.printChosen()

                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property string name
                        required property string description
                        required property bool isDefault
                        readonly property bool chosen: index === controller.chosen

                        objectName: "printer_" + name
                        width: ListView.view.width
                        height: 52
                        radius: 10
                        color: chosen ? Theme.current.muted : "transparent"
                        border.width: chosen && printerList.activeFocus ? 2 : 0
                        border.color: Theme.current.borderStrong
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: description + (isDefault ? ", default" : "")
                        Accessible.checked: chosen

                        Text {
                            id: mark
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.chosen ? "radio_button_checked" : "radio_button_unchecked"
                            color: row.chosen ? Theme.current.foreground : Theme.current.mutedForeground
                            font.family: "Material Icons"
                            font.pixelSize: 20
                        }
                        Column {
                            anchors.left: mark.right
                            anchors.leftMargin: 12
                            anchors.right: defaultTag.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter

                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.description
                                color: Theme.current.foreground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 14
                                font.weight: Font.Medium
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                visible: row.name !== row.description
                                text: row.name
                                color: Theme.current.mutedForeground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 12
                            }
                        }
                        Text {
                            id: defaultTag
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.isDefault
                            text: "Default"
                            color: Theme.current.mutedForeground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 12
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                controller.chosen = row.index
                                printerList.forceActiveFocus()
                            }
                        }
                    }
                }

                Text {
                    objectName: "printSheetNoPrinters"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: printSheet.columnWidth
                    visible: printerList.count === 0
                    wrapMode: Text.Wrap
                    text: "No printers found"
                    color: Theme.current.danger
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: printSheet.columnWidth
                    height: 40

                    FieldLabel {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Copies"
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        IconButton {
                            objectName: "printSheetFewerCopies"
                            symbol: "remove"
                            tip: "Fewer copies"
                            enabled: controller.copies > 1
                            onClicked: controller.copies = controller.copies - 1
                        }
                        Text {
                            objectName: "printSheetCopies"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            horizontalAlignment: Text.AlignHCenter
                            text: controller.copies
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "Copies " + controller.copies
                        }
                        IconButton {
                            objectName: "printSheetMoreCopies"
                            symbol: "add"
                            tip: "More copies"
                            onClicked: controller.copies = controller.copies + 1
                        }
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12

                    ActionButton {
                        id: cancelButton
                        objectName: "printSheetCancel"
                        width: (printSheet.columnWidth - 12) / 2
                        outlined: true
                        fillColor: Theme.current.foreground
                        text: "Cancel"
                        onClicked: controller.dismiss()
                    }
                    ActionButton {
                        objectName: "printSheetPrint"
                        width: (printSheet.columnWidth - 12) / 2
                        enabled: controller.canPrint
                        text: "Print"
                        symbol: "print"
                        onClicked: controller.printChosen()
                    }
                }
            }
        }
    }
}
