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
    // Toasts go over everything in the window, the popups' overlay included:
    // the layer moves into the window's content item once there is a window.
    ToastLayer {
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
    }
}
