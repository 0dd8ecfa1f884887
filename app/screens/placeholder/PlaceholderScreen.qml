import QtQuick
import Nimbrel.App

// A page whose full content arrives in a later version: it names itself and
// says so, in the current theme.
Rectangle {
    id: page
    objectName: "placeholderScreen"
    color: Theme.current.pageBackground

    // The page's name as users know it.
    property string title
    // Query and path parameters handed over by the router.
    property var routeParams: ({})

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8

        Text {
            objectName: "placeholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.title
            color: Theme.current.onBackground
            font: Theme.current.headlineSmall
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This page is not available in this version yet.")
            color: Theme.current.textSecondary
            font: Theme.current.bodyMedium
            wrapMode: Text.Wrap
        }
    }
}
