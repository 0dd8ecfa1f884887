pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A drop-down of choices drawn like FormField. `options` holds
// {value, label} objects; `value` is the chosen value ("" for none, which
// shows the placeholder).
//   SelectField { placeholderText: "Vertical"; options: controller.verticalOptions
//                 value: controller.vertical; onActivatedValue: v => controller.vertical = v }
ComboBox {
    id: field

    property var options: []
    property string value
    property string placeholderText
    property themeData theme: Theme.current

    signal activatedValue(string value)

    width: parent ? parent.width : implicitWidth
    model: options
    textRole: "label"
    valueRole: "value"
    // Asked again once the model has its rows: a value set before the options shows too.
    currentIndex: count > 0 ? indexOfValue(value) : -1
    displayText: currentIndex < 0 ? placeholderText : currentText
    Accessible.name: placeholderText
    onActivated: index => field.activatedValue(field.valueAt(index))

    contentItem: Text {
        leftPadding: 12
        rightPadding: 32
        text: field.displayText
        color: field.currentIndex < 0 ? field.theme.mutedForeground : field.theme.foreground
        font.family: field.theme.textFontFamily
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Text {
        x: field.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        text: "expand_more"
        font.family: "Material Icons"
        font.pixelSize: 20
        color: field.theme.mutedForeground
    }
    background: Rectangle {
        implicitHeight: 40
        radius: field.theme.inputRadius
        color: field.theme.muted
        border.width: 1
        border.color: field.activeFocus || field.visualFocus ? field.theme.borderStrong : field.theme.border
    }
    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: field.width
        highlighted: field.highlightedIndex === index
        contentItem: Text {
            text: option.modelData.label
            color: field.theme.foreground
            font.family: field.theme.textFontFamily
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: option.highlighted ? field.theme.hover : field.theme.cardColor
        }
    }
    // The list's frame follows the theme through the palette.
    palette.window: theme.cardColor
    palette.base: theme.cardColor
    palette.dark: theme.border
}
