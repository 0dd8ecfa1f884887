import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The header row of a sheet: a close button (tooltip "Close") and a bold
// title, with a line below.
Item {
    id: header
    objectName: "sheetHeader"
    Accessible.role: Accessible.TitleBar
    Accessible.name: title

    property string title
    signal closeClicked()

    implicitHeight: 56

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.5
        spacing: 4

        IconButton {
            id: closeButton
            objectName: "sheetCloseButton"
            symbol: "close"
            tip: "Close"
            onClicked: header.closeClicked()
        }

        Text {
            objectName: "sheetTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            color: Theme.current.onSurface
        }
    }

    Rectangle {
        objectName: "sheetHeaderLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.current.separator
    }
}
