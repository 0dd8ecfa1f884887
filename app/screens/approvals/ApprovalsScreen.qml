import QtQuick
import Nimbrel.App

// Bookings waiting for a decision (bookingId may be handed over).
PlaceholderScreen {
    objectName: "approvalsScreen"
    title: qsTr("Pending")
}
