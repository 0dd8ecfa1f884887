pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// A box of removable chips for the chosen values, or a hint when none; a tap
// (or Enter) opens a dialog of tick boxes working on a copy, which the
// confirm button applies and "Cancel" drops. `options` holds {value, label}.
//   MultiChoiceField { dialogTitle: "Select Target Audience"; options: …; chosen: controller.audience
//                      onApplied: values => controller.audience = values
//                      onRemoved: value => controller.removeAudience(value) }
Column {
    id: field

    property var options: []
    property var chosen: []
    property string placeholderText
    property string dialogTitle
    property string confirmText: "Done"
    property themeData theme: Theme.current

    signal applied(var values)
    signal removed(string value)

    function labelOf(value) {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === value)
                return options[i].label
        return value
    }
    function openDialog() {
        dialog.working = field.chosen.slice()
        dialog.open()
    }

    width: parent ? parent.width : implicitWidth
    spacing: 6

    AbstractButton {
        id: box
        objectName: "multiChoiceBox"
        width: parent.width
        implicitHeight: Math.max(40, implicitContentHeight + 16)
        padding: 8
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.ComboBox
        Accessible.name: field.dialogTitle
        Accessible.description: field.chosen.length === 0 ? field.placeholderText
                                                          : field.chosen.map(v => field.labelOf(v)).join(", ")
        onClicked: field.openDialog()
        Keys.onReturnPressed: field.openDialog()
        Keys.onEnterPressed: field.openDialog()
        Keys.onSpacePressed: field.openDialog()

        background: Rectangle {
            radius: field.theme.inputRadius
            color: field.theme.muted
            border.width: 1
            border.color: box.visualFocus ? field.theme.borderStrong : field.theme.border
        }
        contentItem: Flow {
            spacing: 6
            Text {
                height: 24
                leftPadding: 4
                verticalAlignment: Text.AlignVCenter
                visible: field.chosen.length === 0
                text: field.placeholderText
                color: field.theme.mutedForeground
                font.family: field.theme.textFontFamily
                font.pixelSize: 14
            }
            Repeater {
                model: field.chosen
                delegate: ChoiceChip {
                    required property string modelData
                    text: field.labelOf(modelData)
                    removable: true
                    onRemoveClicked: field.removed(modelData)
                }
            }
        }
    }

    Dialog {
        id: dialog
        objectName: "multiChoiceDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent ? parent.width - 32 : 360)
        modal: true
        focus: true
        title: field.dialogTitle
        property var working: []
        function toggle(value, on) {
            const copy = working.filter(v => v !== value)
            if (on)
                copy.push(value)
            working = copy
        }

        background: Rectangle {
            radius: 12
            color: field.theme.cardColor
            border.width: 1
            border.color: field.theme.border
        }
        header: Text {
            padding: 20
            bottomPadding: 8
            text: dialog.title
            color: field.theme.onSurface
            font.family: field.theme.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }
        contentItem: Column {
            spacing: 2
            Repeater {
                model: field.options
                delegate: CheckBox {
                    required property var modelData
                    width: parent ? parent.width : 0
                    text: modelData.label
                    checked: dialog.working.indexOf(modelData.value) >= 0
                    palette.windowText: field.theme.foreground
                    font.family: field.theme.textFontFamily
                    Accessible.name: modelData.label
                    onToggled: dialog.toggle(modelData.value, checked)
                }
            }
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            padding: 12
            spacing: 8
            PrimaryButton {
                objectName: "multiChoiceConfirm"
                width: 110
                text: field.confirmText
                onClicked: {
                    field.applied(dialog.working)
                    dialog.close()
                }
            }
            TextButton {
                objectName: "multiChoiceCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
        }
    }
}
