pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A titled list of booking cards: room booking requests first, then visit
// bookings (a BookingFeedModel), with a count badge beside the title, or a
// placeholder with an icon and a line when `showList` is false. Used by my
// bookings and the approval queue.
//   BookingFeedSection { title: "New Requests"; count: c.newRequestsCount; badgeColor: Theme.current.brand
//                        feed: c.newRequests; showList: c.hasPendingVisits
//                        placeholderIcon: "check_circle"; placeholderText: "All caught up!"
//                        onVisitClicked: id => c.openBooking(id); onRoomClicked: id => c.openRoomBooking(id) }
FocusScope {
    id: section

    property string title
    property int count
    property color badgeColor: Theme.current.brand
    property color badgeTextColor: Theme.current.onAccent
    property var feed
    property bool showList: true
    property string placeholderIcon
    property string placeholderText

    signal visitClicked(string id)
    signal roomClicked(string id)

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Row {
        id: heading
        spacing: 8
        height: 32

        Text {
            objectName: "sectionTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Rectangle {
            objectName: "sectionBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: section.showList
            width: Math.max(24, badgeText.implicitWidth + 12)
            height: 22
            radius: 11
            color: section.badgeColor
            Accessible.role: Accessible.StaticText
            Accessible.name: section.count + " in " + section.title

            Text {
                id: badgeText
                objectName: "sectionBadgeText"
                anchors.centerIn: parent
                text: section.count
                color: section.badgeTextColor
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    ListView {
        id: list
        objectName: "sectionList"
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: section.showList
        clip: true
        spacing: 12
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        model: section.feed
        Accessible.role: Accessible.List
        Accessible.name: section.title

        // The card of the row's kind, made with its record (a card's
        // `booking` is required, so it is handed over as the card is made).
        delegate: Loader {
            id: row
            required property int index
            required property string kind
            required property var booking
            width: ListView.view.width
            focus: ListView.isCurrentItem
            Component.onCompleted: setSource(AppRouter.componentUrl(kind === "room" ? "RoomBookingCard" : "BookingCard"),
                                             { booking: booking })
            // A reload that changes the record of the row hands it on.
            onBookingChanged: if (item) item.booking = booking

            Connections {
                target: row.item
                ignoreUnknownSignals: true
                function onClicked() {
                    if (row.kind === "room")
                        section.roomClicked(row.booking.id)
                    else
                        section.visitClicked(row.booking.id)
                }
            }
        }
    }

    Rectangle {
        objectName: "sectionPlaceholder"
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 120
        visible: !section.showList
        radius: 12
        color: Theme.current.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: section.placeholderText

        Column {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: section.placeholderIcon
                font.family: "Material Icons"
                font.pixelSize: 32
                color: Theme.current.mutedForeground
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: section.placeholderText
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
            }
        }
    }
}
