import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A one-line text field drawn from the theme. Two looks: the standard one of
// the signed-in screens (a muted box with a thin line), and the prominent one
// of the sign-in pages (44 high, the theme's input colours, a bright line
// while it has the keyboard). An optional Material symbol sits at the start.
//   FormField { placeholderText: qsTr("Name"); symbol: "person"; onTextEdited: controller.name = text }
TextField {
    id: field

    property themeData theme: Theme.current
    property bool prominent: false
    // A Material Icons name shown inside the field before the text; none when empty.
    property string symbol

    width: parent ? parent.width : implicitWidth
    height: prominent ? 44 : implicitHeight
    leftPadding: symbol !== "" ? 40 : 12
    rightPadding: 12
    color: prominent ? theme.onSurface : theme.foreground
    placeholderTextColor: theme.mutedForeground
    selectionColor: theme.selection
    selectedTextColor: color
    font.family: theme.textFontFamily
    font.pixelSize: 14
    Accessible.name: placeholderText

    background: Rectangle {
        radius: field.theme.inputRadius
        color: field.prominent ? field.theme.inputFill : field.theme.muted
        border.width: 1
        border.color: field.prominent ? (field.activeFocus ? field.theme.inputFocusedBorder : field.theme.inputBorder)
                                      : (field.activeFocus ? field.theme.borderStrong : field.theme.border)
        opacity: field.enabled ? 1 : 0.6

        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: field.symbol !== ""
            text: field.symbol
            font.family: "Material Icons"
            font.pixelSize: 18
            color: field.theme.mutedForeground
        }
    }
}
