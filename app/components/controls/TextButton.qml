import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A quiet action drawn as its text alone.
//   TextButton { text: qsTr("Log out"); onClicked: controller.logOut() }
Button {
    id: button

    property themeData theme: Theme.current
    property color textColor: theme.textSubtle

    flat: true
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 8
        color: "transparent"
        border.width: button.visualFocus ? 1 : 0
        border.color: button.theme.borderStrong
    }
    contentItem: Text {
        text: button.text
        color: button.enabled ? button.textColor : button.theme.disabledForeground
        font.family: button.theme.textFontFamily
        font.pixelSize: 14
    }
}
