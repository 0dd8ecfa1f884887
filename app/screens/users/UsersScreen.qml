import QtQuick
import Nimbrel.App

// Users administration.
PlaceholderScreen {
    objectName: "usersScreen"
    title: qsTr("Users")
}
