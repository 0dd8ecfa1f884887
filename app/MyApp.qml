import QtQuick
import Nimbrel.App

// The root: the splash until it completes, then the routed application.
Item {
    id: root
    objectName: "myApp"

    Loader {
        id: content
        objectName: "rootContent"
        anchors.fill: parent
        sourceComponent: AppRouterRoot.showSplash ? splashComponent : routedComponent
    }

    Component {
        id: splashComponent
        AnimatedSplashScreen {
            onComplete: AppRouterRoot._onSplashComplete()
        }
    }

    Component {
        id: routedComponent
        RoutedApp {}
    }
    ToastLayer { anchors.fill: parent }
}
