import QtQuick
import Nimbrel.App

// The audit log.
PlaceholderScreen {
    objectName: "activityLogsScreen"
    title: qsTr("Audit")
}
