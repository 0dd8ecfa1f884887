import QtQuick
import Nimbrel.App

// The meeting rooms and their occupancy.
PlaceholderScreen {
    objectName: "roomsScreen"
    title: qsTr("Rooms")
}
