import QtQuick
import Nimbrel.App

// The routed application. Until the router takes over, the first route "/"
// is the only one, and it shows the landing page.
Rectangle {
    id: app
    objectName: "routedApp"
    color: Theme.current.pageBackground
    Accessible.name: AppRouterRoot.applicationTitle

    property string location: "/"

    LandingScreen {
        anchors.fill: parent
        visible: app.location === "/"
    }
}
