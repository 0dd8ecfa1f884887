import QtQuick
import Nimbrel.App

// The sign-in page; its form arrives with the sign-in work.
PlaceholderScreen {
    objectName: "loginScreen"
    title: qsTr("Login")
}
