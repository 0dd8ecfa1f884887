import QtQuick
import Nimbrel.App

// One box of an access badge's lower row: a label, a value and a small line
// below it ("DATE", "Dec 14", "2026").
Rectangle {
    id: box

    property themeData look: Theme.light
    property string label
    property string value
    property string caption

    height: 64
    radius: 10
    color: Theme.withAlpha(look.foreground, 0.03)
    border.width: 1
    border.color: look.border
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value + " " + caption

    Column {
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 2

        BadgeLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            look: box.look
            font.pixelSize: 9
            text: box.label
        }
        Text {
            objectName: box.objectName + "Value"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: box.value
            color: box.look.foreground
            font.family: box.look.textFontFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Text {
            objectName: box.objectName + "Caption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: box.caption
            color: box.look.mutedForeground
            font.family: box.look.textFontFamily
            font.pixelSize: 11
        }
    }
}
