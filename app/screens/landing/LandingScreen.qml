import QtQuick
import Nimbrel.App

// The public page at "/". It is on screen while the session check runs after
// the splash. The full page (downloads, backdrop) replaces this plain one.
Rectangle {
    id: page
    objectName: "landingScreen"
    color: Theme.current.landingBackground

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
            color: Theme.current.onLanding
            font: Theme.current.headlineSmall
        }

        Text {
            objectName: "landingVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "v" + AppInfo.version + " (" + AppInfo.buildNumber + ")"
            color: Theme.withAlpha(Theme.current.onLanding, 0.6)
            font: Theme.current.bodySmall
        }
    }
}
