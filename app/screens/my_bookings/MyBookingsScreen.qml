import QtQuick
import Nimbrel.App

// The user's own bookings (bookingId may be handed over).
PlaceholderScreen {
    objectName: "myBookingsScreen"
    title: qsTr("My Bookings")
}
