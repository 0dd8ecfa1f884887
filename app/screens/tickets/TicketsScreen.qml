import QtQuick
import Nimbrel.App

// Support tickets.
PlaceholderScreen {
    objectName: "ticketsScreen"
    title: qsTr("Support")
}
