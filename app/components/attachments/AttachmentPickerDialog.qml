pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import Nimbrel.App

// "Attach File": five kinds of file, each opening the system's picker for
// one file of that kind; a file over the kind's limit is refused with a
// toast and the dialog stays. `picked` hands on the file's path and name.
//   AttachmentPickerDialog { id: attach; onPicked: (path, name) => form.addFiles([path]) }
Dialog {
    id: dialog
    objectName: "attachmentPickerDialog"

    signal picked(string path, string name)
    property int option: -1

    function pickOption(index) {
        dialog.option = index
        files.open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, parent ? parent.width - 32 : 380)
    modal: true
    title: "Attach File"
    padding: 12

    onOpened: optionList.forceActiveFocus()

    AttachmentPicker {
        id: picker
        onPicked: (path, name) => {
            dialog.picked(path, name)
            dialog.close()
        }
    }

    FileDialog {
        id: files
        objectName: "attachmentFileDialog"
        title: dialog.option >= 0 ? "Choose " + picker.options[dialog.option].label.toLowerCase() : ""
        fileMode: FileDialog.OpenFile
        nameFilters: dialog.option >= 0 ? picker.options[dialog.option].filters : []
        onAccepted: picker.choose(dialog.option, selectedFile)
    }

    background: Rectangle {
        radius: 16
        color: Theme.current.cardColor
        border.width: 1
        border.color: Theme.current.border
    }
    header: Text {
        padding: 20
        bottomPadding: 4
        text: dialog.title
        color: Theme.current.onSurface
        font.family: Theme.current.textFontFamily
        font.pixelSize: 18
        font.bold: true
    }

    ListView {
        id: optionList
        objectName: "attachmentOptions"
        width: dialog.availableWidth
        height: contentHeight
        interactive: false
        model: picker.options
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Attach File"
        Keys.onReturnPressed: dialog.pickOption(optionList.currentIndex)
        Keys.onEnterPressed: dialog.pickOption(optionList.currentIndex)

        delegate: Rectangle {
            id: entry
            required property int index
            required property var modelData
            objectName: "attachOption_" + modelData.label
            width: ListView.view.width
            height: 52
            radius: 10
            color: ListView.isCurrentItem && optionList.activeFocus ? Theme.current.hover
                                                                       : mouse.containsMouse ? Theme.current.hoverSubtle : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 14
                Text {
                    text: entry.modelData.icon
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: [Theme.current.info, Theme.current.danger, Theme.current.accent, Theme.current.brand,
                            Theme.current.info][entry.index]
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 15
                }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: dialog.pickOption(entry.index)
            }
        }
    }

    footer: Item {
        implicitHeight: 56
        TextButton {
            objectName: "attachCancel"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Cancel"
            onClicked: dialog.close()
        }
    }
}
