import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A round button showing one Material symbol, with a tooltip that is also its
// accessible name. Space, Enter and Return press it; a soft disc shows while
// it is hovered or has the keyboard.
//   IconButton { symbol: "close"; tip: "Close"; onClicked: sheet.close() }
ToolButton {
    id: button

    property string symbol
    property string tip
    property color symbolColor: Theme.current.onSurface
    property color hoverColor: Theme.current.muted
    property int symbolSize: 22

    width: 40
    height: 40
    // A button that cannot be pressed now shows faded.
    opacity: enabled ? 1 : 0.35
    focusPolicy: Qt.StrongFocus
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    Accessible.name: tip
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: button.symbol
        font.family: "Material Icons"
        font.pixelSize: button.symbolSize
        color: button.symbolColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: width / 2
        color: button.hovered || button.visualFocus ? button.hoverColor : "transparent"
    }
}
