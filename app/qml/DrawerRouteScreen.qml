import QtQuick
import Nimbrel.App

// A route that shows a sheet over the calendar. It draws nothing itself.
Item {
    id: page
    objectName: "drawerRouteScreen"

    property var routeParams: ({})
    property string drawerType
    property var drawerArguments: ({})
    property string basePath
}
