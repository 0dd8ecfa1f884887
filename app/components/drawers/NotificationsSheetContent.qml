import QtQuick
import Nimbrel.App

// The routed notifications sheet (/app/notifications): a header with its close
// control and a short text pointing to the bell, whose sheet holds the list.
Item {
    id: content
    objectName: "notificationsSheetContent"

    property string itemId
    property string drawerType
    property string contentName
    property Item sheet
    signal close()

    SheetHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Notifications"
        onCloseClicked: content.close()
    }

    Text {
        objectName: "notificationsPlaceholder"
        anchors.top: header.bottom
        anchors.topMargin: 32
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Your notifications are listed under the bell in the header."
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
        color: Theme.current.mutedForeground
    }
}
