import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbrel.App

// A card to choose in a wizard step: a symbol, a title, up to two lines and,
// while selected, a thicker border and a check mark at its end. A greyed-out
// card still takes the tap (its owner explains why it cannot be chosen).
//   ChoiceCard { symbol: "tour"; title: "Quorin Visit"; detail: "…"; selected: …; onChosen: … }
AbstractButton {
    id: card

    property string symbol
    property string title
    property string detail
    property string secondDetail
    // Red text under the lines (why the card cannot be chosen).
    property string warning
    property bool selected: false
    property bool greyed: false
    // The selection colour: the text colour by default, green in the period picker.
    property color accent: Theme.current.onSurface
    property color symbolColor: Theme.current.onSurface

    signal chosen()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(72, implicitContentHeight + 28)
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    opacity: greyed ? 0.4 : 1
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.description: detail + (secondDetail !== "" ? ". " + secondDetail : "") + (warning !== "" ? ". " + warning : "")
    Accessible.checked: selected
    Accessible.checkable: true
    onClicked: chosen()
    Keys.onReturnPressed: chosen()
    Keys.onEnterPressed: chosen()

    background: Rectangle {
        radius: 12
        color: card.hovered && !card.greyed ? Theme.current.hoverSubtle : Theme.current.cardColor
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? card.accent : (card.visualFocus ? Theme.current.borderStrong : Theme.current.border)
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignVCenter
            radius: 10
            color: Theme.current.muted

            Text {
                anchors.centerIn: parent
                text: card.symbol
                font.family: "Material Icons"
                font.pixelSize: 22
                color: card.symbolColor
            }
        }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                width: parent.width
                text: card.title
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: card.detail
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: card.secondDetail
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "choiceWarning"
                width: parent.width
                visible: text !== ""
                text: card.warning
                color: Theme.current.danger
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        Text {
            Layout.preferredWidth: 24
            Layout.alignment: Qt.AlignVCenter
            text: card.selected ? "check_circle" : ""
            font.family: "Material Icons"
            font.pixelSize: 22
            color: card.accent
        }
    }
}
