import QtQuick
import Nimbrel.App

// Every signed-in page: the main layout inside the permission prompt wrapper.
PermissionsWrapper {
    objectName: "signedInArea"

    AppLayout {
        anchors.fill: parent
    }
}
