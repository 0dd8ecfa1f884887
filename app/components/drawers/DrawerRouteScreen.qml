import QtQuick
import Nimbrel.App

// A route that shows a sheet over the calendar. It draws nothing itself: the
// controller moves to the base path and opens the sheet through DrawerService.
Item {
    id: page
    objectName: "drawerRouteScreen"

    property var routeParams: ({})
    property string drawerType
    property var drawerArguments: ({})
    property string basePath

    DrawerRouteScreenController {
        id: controller
        objectName: "drawerRouteScreenController"
        page: page
        drawerType: page.drawerType
        drawerArguments: page.drawerArguments
        basePath: page.basePath
    }

    Component.onCompleted: controller.placed()
}
