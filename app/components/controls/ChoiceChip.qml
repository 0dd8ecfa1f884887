import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A rounded chip to pick: drawn inverted while selected (the text colour as
// fill). With `removable` it ends in a cross that emits removeClicked.
//   ChoiceChip { text: "Yes"; selected: answer === "yes"; onClicked: ... }
AbstractButton {
    id: chip

    property bool selected: false
    property bool removable: false
    property themeData theme: Theme.current

    signal removeClicked()

    focusPolicy: Qt.StrongFocus
    implicitHeight: 32
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 14
    rightPadding: removable ? 8 : 14
    Accessible.role: removable ? Accessible.Button : Accessible.CheckBox
    Accessible.name: removable ? "Remove " + text : text
    Accessible.checkable: !removable
    Accessible.checked: selected
    Keys.onReturnPressed: removable ? removeClicked() : clicked()
    Keys.onEnterPressed: removable ? removeClicked() : clicked()
    Keys.onDeletePressed: if (removable) removeClicked()

    background: Rectangle {
        radius: 16
        color: chip.selected ? chip.theme.onSurface : (chip.hovered ? chip.theme.hover : chip.theme.muted)
        border.width: chip.visualFocus ? 2 : 1
        border.color: chip.visualFocus ? chip.theme.borderStrong : (chip.selected ? chip.theme.onSurface : chip.theme.border)
    }
    contentItem: Row {
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            color: chip.selected ? chip.theme.surface : chip.theme.foreground
            font.family: chip.theme.textFontFamily
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.removable
            text: "close"
            font.family: "Material Icons"
            font.pixelSize: 16
            color: chip.theme.mutedForeground
            TapHandler { onTapped: chip.removeClicked() }
        }
    }
}
