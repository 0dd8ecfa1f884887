import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A password field with its eye button at the end. The owner keeps whether
// the text is hidden and flips it on `toggleRequested`.
//   SecretField { obscured: controller.obscureNew; onToggleRequested: controller.toggleObscureNew()
//                 toggle.objectName: "newPasswordEye" }
FormField {
    id: field

    property bool obscured: true
    // The eye shows what a press does (an open eye while the text is hidden)
    // rather than the current state (crossed out while hidden).
    property bool iconShowsAction: false
    readonly property alias toggle: eye
    signal toggleRequested()

    rightPadding: 44
    echoMode: obscured ? TextInput.Password : TextInput.Normal

    ToolButton {
        id: eye
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        enabled: field.enabled
        focusPolicy: Qt.TabFocus
        onClicked: field.toggleRequested()
        Keys.onReturnPressed: field.toggleRequested()
        Keys.onEnterPressed: field.toggleRequested()
        Accessible.name: field.obscured ? qsTr("Show password") : qsTr("Hide password")
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: eye.visualFocus ? 1 : 0
            border.color: field.theme.borderStrong
        }
        contentItem: Text {
            text: field.obscured === field.iconShowsAction ? "visibility" : "visibility_off"
            color: field.prominent ? field.theme.textSubtle : field.theme.mutedForeground
            font.family: "Material Icons"
            font.pixelSize: field.prominent ? 20 : 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
