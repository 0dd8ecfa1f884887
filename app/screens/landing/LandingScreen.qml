import QtQuick
import Nimbrel.App

// The public page at "/". It is on screen while the session check runs after
// the splash. The full page (downloads, backdrop) replaces this plain one.
Rectangle {
    id: page
    objectName: "landingScreen"
    color: "#0A0A0A"

    property var routeParams: ({})

    Column {
        anchors.centerIn: parent
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: AppAssets.url("logos/quorin-scheduler-logo-w.svg")
            sourceSize.height: 32
            fillMode: Image.PreserveAspectFit
        }

        Text {
            objectName: "landingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppInfo.name
            color: "white"
            font: Theme.current.headlineSmall
        }

        Text {
            objectName: "landingVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "v" + AppInfo.version + " (" + AppInfo.buildNumber + ")"
            color: Qt.rgba(1, 1, 1, 0.6)
            font: Theme.current.bodySmall
        }
    }
}
