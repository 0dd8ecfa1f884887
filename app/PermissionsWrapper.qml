import QtQuick
import Nimbrel.App

// Around the signed-in area: shows its child unchanged and, after its first
// frame, asks once for the device permissions the client uses. A new wrapper
// (a new sign-in) asks again.
Item {
    id: wrapper
    objectName: "permissionsWrapper"

    default property alias content: holder.data
    property bool permissionsRequested: false

    Item {
        id: holder
        anchors.fill: parent
    }

    Connections {
        target: wrapper.Window.window
        enabled: !wrapper.permissionsRequested
        function onFrameSwapped() {
            if (wrapper.permissionsRequested || !wrapper.visible)
                return
            wrapper.permissionsRequested = true
            PermissionsService.start()
        }
    }
}
