import QtQuick
import Nimbrel.App

// A visitor's access badge: the card (AccessBadgeFront) and, when the
// actions are shown, "Share", "Copy" (the visitor's link) and "Print" (the
// print preview, then the system's printing). One badge a visitor:
//   AccessBadge { visitorName: "Ada Lovelace"; position: "CTO"; personId: "p-1"
//                 company: "Analytical Engines"; visitDate: booking.date; startTime: "09:00"
//                 duration: "THREE_HOURS"; bookingId: booking.id; dark: Theme.current.isDark
//                 showActions: true }
Item {
    id: badge
    objectName: "accessBadge"

    property string visitorName
    // Empty: none ("Visitor" on the card, null in the ticket).
    property string position
    // Empty: none (the booking's id stands in).
    property string personId
    property string company
    // A date (JS Date, QDate or QDateTime).
    property var visitDate
    // "HH:mm"
    property string startTime
    // A VisitDuration name as sent ("THREE_HOURS").
    property string duration
    property string bookingId
    property bool dark: Theme.current.isDark
    property bool showActions: true

    readonly property alias controller: controller
    readonly property alias preview: preview

    implicitWidth: front.width
    implicitHeight: front.height + (showActions ? actions.height + 16 : 0)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Access ticket " + visitorName

    AccessBadgeController {
        id: controller
        objectName: "accessBadgeController"
        visitorName: badge.visitorName
        position: badge.position
        personId: badge.personId
        company: badge.company
        visitDate: badge.visitDate
        startTime: badge.startTime
        duration: badge.duration
        bookingId: badge.bookingId
    }

    AccessBadgeFront {
        id: front
        controller: controller
        dark: badge.dark
    }

    Row {
        id: actions
        objectName: "accessBadgeActions"
        anchors.top: front.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: front.horizontalCenter
        width: front.width
        spacing: 12
        visible: badge.showActions

        ActionButton {
            objectName: "accessBadgeShareButton"
            width: (actions.width - 2 * actions.spacing) / 3
            outlined: true
            fillColor: Theme.current.foreground
            text: "Share"
            symbol: "share"
            Accessible.name: "Share the ticket"
            onClicked: controller.share()
        }
        ActionButton {
            objectName: "accessBadgeCopyButton"
            width: (actions.width - 2 * actions.spacing) / 3
            outlined: true
            fillColor: Theme.current.foreground
            text: "Copy"
            symbol: "link"
            Accessible.name: "Copy the visitor's link"
            onClicked: controller.copyLink()
        }
        ActionButton {
            id: printButton
            objectName: "accessBadgePrintButton"
            width: (actions.width - 2 * actions.spacing) / 3
            outlined: true
            fillColor: Theme.current.foreground
            text: "Print"
            symbol: "print"
            Accessible.name: "Print the badge"
            onClicked: preview.open()
        }
    }

    BadgePrintPreview {
        id: preview

        // "Print now" hands the keyboard on (to the choice of printer, when
        // the system asks for one) before the preview has finished closing.
        property bool handedOn: false

        controller: controller
        onAboutToShow: handedOn = false
        // The keyboard goes back to "Print".
        onClosed: if (badge.showActions && !handedOn) printButton.forceActiveFocus()
        onPrintNow: {
            handedOn = true
            if (badge.showActions)
                printButton.forceActiveFocus()
            controller.printBadge()
        }
    }
}
