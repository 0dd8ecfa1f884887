import QtQuick
import Nimbrel.App

// The error under a form field; takes no room while there is none.
//   FieldError { text: controller.usernameError }
Text {
    property themeData theme: Theme.current

    width: parent ? parent.width : implicitWidth
    visible: text !== ""
    color: theme.danger
    font.family: theme.textFontFamily
    font.pixelSize: 12
    wrapMode: Text.Wrap
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
