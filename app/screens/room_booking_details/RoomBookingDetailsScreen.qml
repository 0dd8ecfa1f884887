pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The details of one room booking request, the content of the routed sheet
// "roomBookingDetails": a header with the close control, the room as title
// and "Share"; the status stepper; the sections "Room Information",
// "Schedule", "Details" and "Booking Info"; and, for an administrator or a
// manager looking at a pending request, "Reject" (with its dialog) and
// "Approve". A spinner while the record loads, the error in red when none
// came.
Item {
    id: content
    objectName: "roomBookingDetailsScreen"
    Accessible.role: Accessible.Pane
    Accessible.name: "Room Booking"

    // Handed in by the sheet that shows this content (DrawerHost).
    property string itemId
    property string drawerType
    property string contentName
    property BottomSheet sheet: null
    // The close operation: the sheet closes and the location goes back.
    signal close()

    readonly property alias controller: controller
    // The sections and actions keep to a readable column on wide windows.
    readonly property real columnWidth: Math.min(width - 32, 720)
    readonly property real columnX: (width - columnWidth) / 2

    function openRejectDialog() {
        reasonField.text = ""
        rejectDialog.open()
    }
    function confirmReject() {
        const reason = reasonField.text
        rejectDialog.close()
        controller.reject(reason)
    }

    RoomBookingDetailsController {
        id: controller
        objectName: "roomBookingDetailsController"
        roomBookingId: content.itemId
        onCloseRequested: content.close()
    }

    Binding {
        target: content.sheet
        property: "scrollTarget"
        value: scroller
        when: content.sheet !== null
    }

    Item {
        id: header
        objectName: "roomBookingDetailsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        Accessible.role: Accessible.TitleBar
        Accessible.name: title.text

        IconButton {
            id: closeButton
            objectName: "roomBookingCloseButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "close"
            tip: "Close"
            onClicked: content.close()
        }

        Text {
            id: title
            objectName: "roomBookingTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 64
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: controller.title
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }

        IconButton {
            id: shareButton
            objectName: "roomBookingShareButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: controller.hasBooking
            symbol: "share"
            tip: "Share"
            onClicked: controller.share()
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.current.separator
        }
    }

    BusyIndicator {
        objectName: "roomBookingLoading"
        anchors.centerIn: scroller
        width: 36
        height: 36
        visible: controller.loading
        running: visible
    }

    Column {
        objectName: "roomBookingError"
        anchors.centerIn: scroller
        width: content.columnWidth
        spacing: 12
        visible: !controller.loading && !controller.hasBooking

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: Theme.current.danger
        }
        Text {
            objectName: "roomBookingErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.errorText
            color: Theme.current.danger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }

    // Everything below the header scrolls: the stepper, then the sections.
    Flickable {
        id: scroller
        objectName: "roomBookingDetailsScroller"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: actions.visible ? actions.top : parent.bottom
        clip: true
        visible: controller.hasBooking
        contentWidth: width
        contentHeight: body.height + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: content.columnX
            y: 20
            width: content.columnWidth

            RoomBookingStatusStepper {
                id: stepper
                objectName: "roomBookingStepper"
                width: parent.width
                status: controller.status
                animate: content.visible && !(content.sheet && content.sheet.closing)
            }

            // Each section's heading, then its rows on one card.
            ListView {
                id: list
                objectName: "roomBookingDetailsList"
                width: parent.width
                height: contentHeight
                interactive: false
                model: controller.rows

                delegate: Item {
                    id: line
                    objectName: line.heading ? "detailSection" : "detailRow_" + line.rowKey

                    required property bool heading
                    required property string rowKey
                    required property string label
                    required property string value
                    required property bool first
                    required property bool last

                    width: ListView.view.width
                    height: line.heading ? 44 : Math.max(44, valueText.implicitHeight + 24)
                    Accessible.role: line.heading ? Accessible.Heading : Accessible.StaticText
                    Accessible.name: line.heading ? line.label : line.label + ": " + line.value

                    Text {
                        visible: line.heading
                        x: 4
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        text: line.label
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }

                    // The section's card: rounded only at its first and last row.
                    Rectangle {
                        visible: !line.heading
                        anchors.fill: parent
                        radius: 12
                        color: Theme.current.muted

                        Rectangle {
                            visible: !line.first
                            width: parent.width
                            height: parent.radius
                            color: parent.color
                        }
                        Rectangle {
                            visible: !line.last
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: parent.radius
                            color: parent.color
                        }
                        Rectangle {
                            visible: !line.first
                            x: 16
                            width: parent.width - 32
                            height: 1
                            color: Theme.current.border
                        }

                        Text {
                            id: labelText
                            objectName: "detailLabel"
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(140, parent.width * 0.4)
                            elide: Text.ElideRight
                            text: line.label
                            color: Theme.current.mutedForeground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            id: valueText
                            objectName: "detailValue"
                            anchors.left: labelText.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            text: line.value
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: actions
        objectName: "roomBookingActions"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        visible: controller.showActions
        color: content.sheet ? content.sheet.cardColor : Theme.current.cardColor

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.current.separator
        }

        Row {
            x: content.columnX
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            ActionButton {
                id: rejectButton
                objectName: "roomBookingRejectButton"
                width: (content.columnWidth - 12) / 2
                text: "Reject"
                symbol: "close"
                outlined: true
                fillColor: Theme.current.danger
                enabled: !controller.busy
                onClicked: content.openRejectDialog()
            }
            ActionButton {
                id: approveButton
                objectName: "roomBookingApproveButton"
                width: (content.columnWidth - 12) / 2
                text: "Approve"
                symbol: "check"
                fillColor: Theme.current.success
                foreground: Theme.current.onSuccess
                busy: controller.busy
                progressName: "roomBookingApproveProgress"
                onClicked: controller.approve()
            }
        }
    }

    Dialog {
        id: rejectDialog
        objectName: "roomBookingRejectDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(440, parent ? parent.width - 48 : 440)
        modal: true
        title: "Reject Room Booking"
        padding: 24
        topPadding: 16

        onOpened: reasonField.forceActiveFocus()
        // The keyboard goes back to the button that opened the dialog.
        onClosed: if (rejectButton.visible) rejectButton.forceActiveFocus()

        background: Rectangle {
            radius: 12
            color: Theme.current.surface
            border.width: 1
            border.color: Theme.current.border
        }
        header: Text {
            objectName: "rejectDialogTitle"
            padding: 24
            bottomPadding: 0
            text: rejectDialog.title
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }

        // Enter confirms; Shift+Enter starts a new line.
        AreaField {
            id: reasonField
            objectName: "rejectReasonField"
            width: rejectDialog.availableWidth
            lines: 3
            placeholderText: "Reason for rejection (optional)"
            Keys.onReturnPressed: event => {
                if (event.modifiers & Qt.ShiftModifier)
                    event.accepted = false
                else
                    content.confirmReject()
            }
            Keys.onEnterPressed: event => {
                if (event.modifiers & Qt.ShiftModifier)
                    event.accepted = false
                else
                    content.confirmReject()
            }
        }

        footer: Item {
            implicitHeight: 76

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                TextButton {
                    objectName: "rejectDialogCancel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Cancel"
                    onClicked: rejectDialog.close()
                }
                ActionButton {
                    objectName: "rejectDialogConfirm"
                    width: 110
                    text: "Reject"
                    fillColor: Theme.current.danger
                    foreground: Theme.current.onDanger
                    onClicked: content.confirmReject()
                }
            }
        }
    }
}
