import QtQuick
import Nimbrel.App

// Guest invitations.
PlaceholderScreen {
    objectName: "invitationsScreen"
    title: qsTr("Invitations")
}
