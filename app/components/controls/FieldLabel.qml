import QtQuick
import Nimbrel.App

// The name above a form field.
//   FieldLabel { text: qsTr("Full Name") }
Text {
    // The theme it draws with: Theme.current, or Theme.dark on the always-dark pages.
    property themeData theme: Theme.current

    // Read out as the field's label; focus stays with the field itself.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    color: theme.foreground
    font.family: theme.textFontFamily
    font.pixelSize: 14
    font.weight: Font.Medium
}
