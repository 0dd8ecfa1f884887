import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The router's own page for a location it cannot show: an unknown path, a
// page that cannot be built without its id, or a chain of redirects.
Rectangle {
    id: page
    objectName: "routerErrorScreen"
    color: Theme.current.pageBackground

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 12

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Page not available")
            color: Theme.current.onBackground
            font: Theme.current.headlineSmall
        }
        Text {
            objectName: "routerErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: AppRouter.errorText
            color: Theme.current.textSecondary
            font: Theme.current.bodyMedium
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: AppRouter.location
            color: Theme.current.textTertiary
            font: Theme.current.bodySmall
            elide: Text.ElideMiddle
        }
        Button {
            objectName: "routerErrorHome"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Go to start")
            onClicked: NavigationService.navigateTo("/")
        }
    }
}
