import QtQuick
import Nimbrel.App

// The front of a visitor's access badge, 400 × 462: logo, "ACCESS TICKET"
// and the venue with the QR code of the ticket at the right; the visitor;
// position and company; date, time and duration; the ticket number and
// "AUTHORIZED ACCESS"; the bar along the bottom edge.
//   AccessBadgeFront { controller: badgeController; dark: true }
AccessBadgeFrame {
    id: front
    objectName: "accessBadgeFront"

    property AccessBadgeController controller
    property bool dark: false

    width: 400
    height: 462
    look: dark ? Theme.dark : Theme.light
    Accessible.role: Accessible.Grouping
    Accessible.name: controller ? "Access ticket " + controller.visitorName : "Access ticket"

    Item {
        id: top
        x: 24
        y: 24
        width: parent.width - 48
        height: qrTile.height

        Column {
            anchors.left: parent.left
            anchors.right: qrTile.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Image {
                objectName: "accessBadgeLogo"
                width: Math.min(parent.width, 165)
                height: 24
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                sourceSize.height: 48
                source: AppAssets.url(front.dark ? "logos/quorin-scheduler-logo-w.svg"
                                                 : "logos/quorin-scheduler-logo-b.svg")
                Accessible.role: Accessible.Graphic
                Accessible.name: "Quorin Scheduler"
            }
            Text {
                objectName: "accessBadgeTitle"
                width: parent.width
                elide: Text.ElideRight
                text: "ACCESS TICKET"
                color: front.look.foreground
                font.family: front.look.textFontFamily
                font.pixelSize: 13
                font.weight: Font.Bold
                font.letterSpacing: 2
            }
            Text {
                objectName: "accessBadgeOffice"
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: front.controller ? front.controller.officeLine : ""
                color: front.look.mutedForeground
                font.family: front.look.textFontFamily
                font.pixelSize: 12
            }
        }

        Rectangle {
            id: qrTile
            anchors.right: parent.right
            width: 132
            height: 132
            radius: 10
            color: front.look.qrTile
            border.width: 1
            border.color: front.look.border

            QrCodeItem {
                objectName: "accessBadgeQr"
                anchors.fill: parent
                anchors.margins: 2
                text: front.controller ? front.controller.ticketData : ""
                foreground: front.look.qrModule
                background: front.look.qrTile
                Accessible.role: Accessible.Graphic
                Accessible.name: "QR code of the ticket"
            }
        }
    }

    Rectangle {
        id: topDivider
        x: 24
        anchors.top: top.bottom
        anchors.topMargin: 14
        width: parent.width - 48
        height: 1
        color: front.look.divider
    }

    Column {
        id: visitor
        x: 24
        anchors.top: topDivider.bottom
        anchors.topMargin: 12
        width: parent.width - 48
        spacing: 4

        BadgeLabel {
            look: front.look
            text: "VISITOR"
        }
        Text {
            objectName: "accessBadgeName"
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: front.controller ? front.controller.visitorName : ""
            color: front.look.foreground
            font.family: front.look.textFontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    Row {
        objectName: "accessBadgeDetails"
        x: 24
        anchors.top: visitor.bottom
        anchors.topMargin: 12
        width: parent.width - 48
        spacing: 16

        Column {
            width: (parent.width - parent.spacing) / 2
            spacing: 4

            BadgeLabel {
                look: front.look
                text: "POSITION"
            }
            Text {
                objectName: "accessBadgePosition"
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                text: front.controller ? front.controller.positionText : ""
                color: front.look.foreground
                font.family: front.look.textFontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
        Column {
            width: (parent.width - parent.spacing) / 2
            spacing: 4

            BadgeLabel {
                look: front.look
                text: "COMPANY"
            }
            Text {
                objectName: "accessBadgeCompany"
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                text: front.controller ? front.controller.company : ""
                color: front.look.foreground
                font.family: front.look.textFontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }

    // The lower part stands on the bottom edge.
    Rectangle {
        objectName: "accessBadgeLowerDivider"
        x: 24
        anchors.bottom: boxes.top
        anchors.bottomMargin: 12
        width: parent.width - 48
        height: 1
        color: front.look.divider
        opacity: 0.7
    }

    Row {
        id: boxes
        x: 24
        anchors.bottom: footer.top
        anchors.bottomMargin: 12
        width: parent.width - 48
        spacing: 10

        BadgeInfoBox {
            objectName: "accessBadgeDate"
            width: (boxes.width - 2 * boxes.spacing) / 3
            look: front.look
            label: "DATE"
            value: front.controller ? front.controller.dateText : ""
            caption: front.controller ? front.controller.yearText : ""
        }
        BadgeInfoBox {
            objectName: "accessBadgeTime"
            width: (boxes.width - 2 * boxes.spacing) / 3
            look: front.look
            label: "TIME"
            value: front.controller ? front.controller.startTime : ""
            caption: front.controller ? front.controller.endText : ""
        }
        BadgeInfoBox {
            objectName: "accessBadgeDuration"
            width: (boxes.width - 2 * boxes.spacing) / 3
            look: front.look
            label: "DURATION"
            value: front.controller ? front.controller.durationValue : ""
            caption: front.controller ? front.controller.durationCaption : ""
        }
    }

    Item {
        id: footer
        x: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: front.barHeight + 12
        width: parent.width - 48
        height: 18

        Text {
            objectName: "accessBadgeTicketNumber"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: front.controller ? front.controller.ticketNumber : ""
            color: front.look.foreground
            font.family: front.controller ? front.controller.fixedFontFamily : ""
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        BadgeLabel {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            look: front.look
            text: "AUTHORIZED ACCESS"
        }
    }
}
