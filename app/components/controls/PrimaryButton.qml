import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The main action of a form, 44 high. While `busy` it takes no clicks and a
// progress circle stands in for its content. Two looks: the standard one of
// the signed-in screens (the accent colour, an optional Material symbol
// before the text) and the prominent one of the sign-in pages (the theme's
// button colours).
//   PrimaryButton { text: qsTr("Save Changes"); symbol: "save"; busy: controller.isSaving
//                   onClicked: controller.save() }
Button {
    id: button

    property themeData theme: Theme.current
    property bool prominent: false
    property bool busy: false
    // A Material Icons name before the text (after it with symbolTrailing); none when empty.
    property string symbol
    property bool symbolTrailing: false
    readonly property color foreground: prominent ? theme.buttonForeground : theme.onAccent
    // The objectName of the progress circle, for an owner (or a test) that looks for it.
    property string progressName

    height: 44
    enabled: !busy
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: button.prominent ? button.theme.buttonRadius : 10
        color: button.prominent ? (!button.enabled ? button.theme.buttonDisabled
                                                   : button.down ? button.theme.buttonPressed
                                                                 : button.theme.buttonBackground)
                                : button.theme.accent
        opacity: button.prominent || button.enabled ? 1 : 0.6
        border.width: button.visualFocus ? 2 : 0
        border.color: button.theme.borderStrong
    }

    contentItem: Item {
        implicitHeight: 20

        Row {
            anchors.centerIn: parent
            spacing: 8
            visible: !button.busy
            layoutDirection: button.symbolTrailing ? Qt.RightToLeft : Qt.LeftToRight

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== ""
                text: button.symbol
                color: button.foreground
                font.family: "Material Icons"
                font.pixelSize: 18
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.foreground
                font.family: button.theme.textFontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }

        ProgressCircle {
            objectName: button.progressName
            anchors.centerIn: parent
            visible: button.busy
            color: button.foreground
        }
    }
}
