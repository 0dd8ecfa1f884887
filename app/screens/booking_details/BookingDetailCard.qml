pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// A titled card of the booking details: the title, then its rows (an icon, a
// small label over the value) and, when given, a line of chips.
//   BookingDetailCard { title: "Visit Details"; rows: [{key, icon, label, value}, …] }
Rectangle {
    id: card
    objectName: "detailCard_" + key

    property string key
    property string title
    property var rows: []
    property var chips: []
    property string chipsLabel
    default property alias extra: extraColumn.data

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.current.muted
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            objectName: "detailCardTitle"
            width: parent.width
            visible: card.title.length > 0
            text: card.title
            wrapMode: Text.Wrap
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Repeater {
            model: card.rows

            delegate: Row {
                id: row
                objectName: "detailRow_" + modelData.key
                required property var modelData
                width: column.width
                spacing: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label + ": " + modelData.value

                Text {
                    width: 22
                    text: row.modelData.icon
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: Theme.current.mutedForeground
                }
                Column {
                    width: parent.width - 34
                    spacing: 2
                    Text {
                        objectName: "detailLabel"
                        width: parent.width
                        text: row.modelData.label
                        elide: Text.ElideRight
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                    }
                    TextEdit {
                        objectName: "detailValue"
                        width: parent.width
                        text: row.modelData.value
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                        wrapMode: Text.Wrap
                        color: Theme.current.foreground
                        selectionColor: Theme.current.selection
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            visible: card.chips.length > 0

            Text {
                text: card.chipsLabel
                visible: card.chipsLabel.length > 0
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
            }
            Flow {
                objectName: "detailChips"
                width: parent.width
                spacing: 6
                Repeater {
                    model: card.chips
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        width: chipText.implicitWidth + 20
                        height: 26
                        radius: 13
                        color: Theme.withAlpha(Theme.current.accent, 0.12)
                        border.width: 1
                        border.color: Theme.withAlpha(Theme.current.accent, 0.35)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.modelData
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }

        Column {
            id: extraColumn
            width: parent.width
            spacing: 12
        }
    }
}
