import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// One visit booking in a list: an info symbol, the company on one line, the
// day and start time at the right, and the status stepper below. A pending
// booking has the normal card look, a decided one is drawn on a muted
// ground. The card fades in and grows to its size when it first appears; a
// status change of the same booking animates its stepper (the list keeps the
// row). A click, Space, Enter or Return runs `clicked` (the tap operation).
// As the delegate of a BookingListModel it takes the record from the model's
// "booking" role:
//   delegate: BookingCard { width: ListView.view.width
//                           onClicked: DrawerService.show("bookingDetails", { bookingId: booking.id }) }
AbstractButton {
    id: card
    objectName: "bookingCard"

    required property booking booking

    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    padding: 16
    focusPolicy: Qt.StrongFocus
    opacity: 0
    scale: 0.92
    Accessible.role: Accessible.Button
    Accessible.name: texts.accessibleName
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    BookingCardText {
        id: texts
        booking: card.booking
    }

    // The first appearance: the fade takes the first 60 % of the growth.
    ParallelAnimation {
        id: appear
        objectName: "bookingCardAppear"
        NumberAnimation {
            target: card
            property: "opacity"
            from: 0
            to: 1
            duration: 360
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: card
            property: "scale"
            from: 0.92
            to: 1
            duration: 600
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: appear.start()

    background: Rectangle {
        objectName: "bookingCardBackground"
        radius: 12
        color: texts.pending ? Theme.current.cardColor : Theme.current.muted
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus ? Theme.current.borderStrong
                                       : texts.pending ? Theme.current.border : Theme.current.muted
    }

    Column {
        id: content
        x: card.leftPadding
        y: card.topPadding
        width: card.availableWidth
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(symbol.height, title.implicitHeight)

            Rectangle {
                id: symbol
                width: 36
                height: 36
                radius: 8
                color: texts.pending ? Theme.current.muted : Theme.current.cardColor

                Text {
                    anchors.centerIn: parent
                    text: "info"
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: Theme.current.foreground
                }
            }

            Text {
                id: title
                objectName: "bookingCardTitle"
                anchors.left: symbol.right
                anchors.leftMargin: 12
                anchors.right: schedule.left
                anchors.rightMargin: 12
                anchors.verticalCenter: symbol.verticalCenter
                text: card.booking.companyName
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.current.foreground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            Text {
                id: schedule
                objectName: "bookingCardSchedule"
                anchors.right: parent.right
                anchors.verticalCenter: symbol.verticalCenter
                text: texts.schedule
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
            }
        }

        BookingStatusStepper {
            width: parent.width
            status: card.booking.statusName
        }
    }
}
