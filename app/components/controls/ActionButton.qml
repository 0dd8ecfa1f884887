import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A decision button, 44 high, with a Material symbol before its text: filled
// with `fillColor` (the text in `foreground`), or `outlined` (a line and the
// text in `fillColor`). While `busy` it takes no clicks and a progress circle
// stands in for the symbol. Space, Enter and Return press it.
//   ActionButton { text: "Approve"; symbol: "check"; fillColor: Theme.current.success
//                  foreground: Theme.current.onSuccess; busy: controller.busy; onClicked: controller.approve() }
Button {
    id: button

    property themeData theme: Theme.current
    property string symbol
    property color fillColor: theme.accent
    property color foreground: theme.onAccent
    property bool outlined: false
    property bool busy: false
    // The objectName of the progress circle, for an owner (or a test) that looks for it.
    property string progressName
    readonly property color contentColor: outlined ? fillColor : foreground

    height: 44
    enabled: !busy
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 10
        color: button.outlined ? (button.hovered ? button.theme.hover : "transparent") : button.fillColor
        opacity: button.enabled ? 1 : 0.6
        border.width: button.visualFocus ? 2 : (button.outlined ? 1.5 : 0)
        border.color: button.visualFocus ? button.theme.borderStrong : button.fillColor
    }

    contentItem: Item {
        implicitHeight: 20

        Row {
            anchors.centerIn: parent
            spacing: 8

            Item {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== "" || button.busy
                width: 18
                height: 18

                Text {
                    anchors.centerIn: parent
                    visible: !button.busy
                    text: button.symbol
                    color: button.contentColor
                    font.family: "Material Icons"
                    font.pixelSize: 18
                }
                ProgressCircle {
                    objectName: button.progressName
                    anchors.centerIn: parent
                    implicitWidth: 16
                    implicitHeight: 16
                    visible: button.busy
                    color: button.contentColor
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.contentColor
                font.family: button.theme.textFontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }
}
