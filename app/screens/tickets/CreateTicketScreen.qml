import QtQuick
import Nimbrel.App

// A new support ticket.
PlaceholderScreen {
    objectName: "createTicketScreen"
    title: qsTr("New Ticket")
}
