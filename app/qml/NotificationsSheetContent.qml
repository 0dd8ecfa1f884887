import QtQuick
import Nimbrel.App

// The routed notifications sheet: the same list as the bell's sheet.
Item {
    id: content
    objectName: "notificationsSheetContent"

    property string itemId
    property string drawerType
    property string contentName
    property Item sheet
    signal close()

    NotificationsDrawer {
        anchors.fill: parent
        sheet: content.sheet as BottomSheet
        onClose: content.close()
    }
}
