import QtQuick
import Nimbrel.App

// A plain white page with a centred animation area, which stays empty on the desktop.
Rectangle {
    id: splash
    objectName: "splashScreen"
    color: Theme.current.splashBackground

    signal complete()

    Item {
        id: animationArea
        objectName: "splashAnimationArea"
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height) * 0.4
        height: width
    }

    AnimatedSplashScreenController {
        id: controller
        objectName: "splashController"
        delayMs: AppRouterRoot.splashDelayMs
        shown: splash.visible
        onComplete: splash.complete()
    }

    Component.onCompleted: controller.start()
}
