import QtQuick
import Nimbrel.App

// Stands in for a sheet's content until the real one is plugged in (see
// DrawerService::kinds()): it names what will be shown for the item.
Item {
    id: content
    objectName: "drawerPlaceholderContent"

    property string itemId
    property string drawerType
    property string contentName
    property Item sheet
    signal close()

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8

        Text {
            objectName: "drawerPlaceholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: content.contentName
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            color: Theme.current.onSurface
        }
        Text {
            objectName: "drawerPlaceholderText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: content.contentName + " for " + content.itemId + " will be shown here."
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            color: Theme.current.mutedForeground
        }
    }
}
