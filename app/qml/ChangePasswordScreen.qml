import QtQuick
import Nimbrel.App

// The page that sets a new password.
PlaceholderScreen {
    objectName: "changePasswordScreen"
    title: qsTr("Change Password")
}
