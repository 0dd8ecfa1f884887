import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The routed application: the root page stack. It shows the router's page for
// the current location: the pages outside the layout (landing, login, change
// password) directly, every signed-in page inside the one main layout, and the
// router's error page when a location cannot be shown.
Rectangle {
    id: app
    objectName: "routedApp"
    color: Theme.current.pageBackground
    Accessible.name: AppRouterRoot.applicationTitle

    // What the root stack must show: "layout", "error" or a page name.
    readonly property string rootKey: AppRouter.errorText !== "" ? "error"
                                      : AppRouter.inLayout ? "layout" : AppRouter.pageName
    property string shownKey: ""

    function pageUrl(key) {
        if (key === "layout")
            return AppRouter.componentUrl("SignedInArea")
        if (key === "error")
            return AppRouter.componentUrl("RouterErrorScreen")
        return AppRouter.componentUrl(key)
    }

    function sync() {
        if (rootKey === shownKey || rootKey === "")
            return
        const first = shownKey === ""
        shownKey = rootKey
        const props = rootKey === "layout" || rootKey === "error" ? {} : { routeParams: AppRouter.params }
        if (first)
            rootStack.replace(null, pageUrl(rootKey), props, StackView.Immediate)
        else
            rootStack.replace(null, pageUrl(rootKey), props)
    }

    onRootKeyChanged: sync()

    StackView {
        id: rootStack
        objectName: "rootStack"
        anchors.fill: parent
    }

    DrawerHost {
        anchors.fill: parent
    }

    // Over the routed sheets: a request to share opens from one of them.
    ShareSheetHost {
        anchors.fill: parent
    }

    // Over the routed sheets too: printing starts from one of them.
    PrintSheetHost {
        anchors.fill: parent
    }

    Component.onCompleted: {
        NavigationService.attachContext(rootStack)
        sync()
    }
}
