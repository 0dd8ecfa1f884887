import QtQuick
import Nimbrel.App

// One support ticket (id handed over).
PlaceholderScreen {
    objectName: "ticketDetailScreen"
    title: qsTr("Support Ticket")
}
