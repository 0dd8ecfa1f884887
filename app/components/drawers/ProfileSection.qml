import QtQuick
import Nimbrel.App

// A section of the profile sheet that opens and closes: its header shows a
// symbol, the title (bold when open) and a down arrow that turns upside down
// when open (300 ms); the content grows or shrinks over 350 ms; the border is
// 2 px when open, 1 px when closed.
Rectangle {
    id: section

    property string title
    property string symbol
    property bool expanded: false
    default property alias content: inner.data
    signal toggled()

    readonly property color lineColor: Theme.current.border
    readonly property color textColor: Theme.current.foreground

    width: parent ? parent.width : 0
    height: header.height + body.height
    radius: 12
    color: "transparent"
    border.width: expanded ? 2 : 1
    border.color: expanded ? Theme.current.borderStrong : lineColor
    clip: true

    Item {
        id: header
        objectName: section.objectName + "Header"
        width: parent.width
        height: 52
        // Reached with Tab, opened and closed with Enter or Space.
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: section.title
        Accessible.checkable: true
        Accessible.checked: section.expanded
        Accessible.onPressAction: section.toggled()
        Keys.onReturnPressed: section.toggled()
        Keys.onEnterPressed: section.toggled()
        Keys.onSpacePressed: section.toggled()

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Theme.current.borderStrong
            visible: header.activeFocus
        }

        Text {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: section.symbol
            font.family: "Material Icons"
            font.pixelSize: 20
            color: section.textColor
        }
        Text {
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            font.family: Theme.current.textFontFamily
            font.pixelSize: 15
            font.bold: section.expanded
            color: section.textColor
        }
        Text {
            objectName: section.objectName + "Arrow"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "keyboard_arrow_down"
            font.family: "Material Icons"
            font.pixelSize: 22
            color: section.textColor
            rotation: section.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 300 } }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: section.toggled()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        width: parent.width
        height: section.expanded ? inner.childrenRect.height + 16 : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 350; easing.type: Easing.InOutCubic } }

        Item {
            id: inner
            x: 16
            width: parent.width - 32
            height: childrenRect.height
        }
    }
}
