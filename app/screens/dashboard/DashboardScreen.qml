import QtQuick
import Nimbrel.App

// Statistics for administrators and managers.
PlaceholderScreen {
    objectName: "dashboardScreen"
    title: qsTr("Dashboard")
}
