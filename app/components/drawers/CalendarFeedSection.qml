import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The profile sheet's "Calendar feed" section: whether the account's private
// calendar feed is on, its address right after it was made (the only time the
// server shows the secret), and making, renewing, copying and ending it. The
// rules live in ProfileDrawerController.
ProfileSection {
    id: section

    required property ProfileDrawerController controller

    title: "Calendar feed"
    symbol: "event"
    expanded: controller.calendarExpanded
    onToggled: controller.toggleCalendar()

    readonly property color textColor: Theme.current.foreground
    readonly property color mutedColor: Theme.current.mutedForeground

    Connections {
        target: section.controller
        function onRenewConfirmationRequested() { renewDialog.open() }
    }

    Column {
        width: parent.width
        spacing: 12

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Subscribe to your approved visits and room bookings from a calendar program such as Outlook, Thunderbird or GNOME Calendar."
            font.family: Theme.current.textFontFamily
            font.pixelSize: 13
            color: section.mutedColor
        }

        Row {
            width: parent.width
            spacing: 10
            visible: statusText.text !== ""

            Item {
                width: 20
                height: 20
                Text {
                    anchors.centerIn: parent
                    visible: !section.controller.feedLoading
                    text: section.controller.feedError !== "" ? "error_outline"
                        : section.controller.feedActive ? "event_available" : "event_busy"
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: section.controller.feedError !== "" ? Theme.current.danger
                        : section.controller.feedActive ? Theme.current.success : section.mutedColor
                }
                ProgressCircle {
                    anchors.centerIn: parent
                    implicitWidth: 16
                    implicitHeight: 16
                    visible: section.controller.feedLoading
                    color: section.textColor
                }
            }
            Text {
                id: statusText
                objectName: "calendarFeedStatus"
                width: parent.width - 30
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                text: section.controller.feedStatusText
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: section.textColor
            }
        }

        TextButton {
            objectName: "calendarFeedRetry"
            visible: section.controller.feedError !== "" && !section.controller.feedLoading
            text: "Retry"
            onClicked: section.controller.reloadCalendarFeed()
        }

        // The address with its secret: shown once, right after it was made.
        Rectangle {
            objectName: "calendarFeedLinkBox"
            visible: section.controller.feedUrl !== ""
            width: parent.width
            height: visible ? linkColumn.height + 20 : 0
            radius: 8
            color: Theme.current.muted
            border.width: 1
            border.color: Theme.current.border

            Column {
                id: linkColumn
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 6

                TextEdit {
                    objectName: "calendarFeedLink"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: section.controller.feedUrl
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 12
                    color: section.textColor
                    selectionColor: Theme.current.accent
                    selectedTextColor: Theme.current.onAccent
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Calendar feed link"
                    Accessible.readOnly: true
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "This link is shown only now: copy it into your calendar program. Anyone with it can read your bookings."
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                    color: section.mutedColor
                }
            }
        }

        Text {
            objectName: "calendarFeedHiddenNote"
            visible: section.controller.feedActive && section.controller.feedUrl === ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: "The link is shown only when it is made. Renew it to get a new one; the current one then stops working."
            font.family: Theme.current.textFontFamily
            font.pixelSize: 12
            color: section.mutedColor
        }

        Flow {
            id: buttons
            width: parent.width
            spacing: 8
            readonly property int count: section.controller.feedActive ? 3 : 2
            readonly property real buttonWidth: width >= count * 150 + (count - 1) * spacing
                ? (width - (count - 1) * spacing) / count : width

            ActionButton {
                objectName: "calendarFeedCreateButton"
                width: buttons.buttonWidth
                text: section.controller.feedCreateText
                symbol: section.controller.feedActive ? "autorenew" : "add_link"
                enabled: section.controller.feedKnown && !section.controller.feedBusy
                onClicked: section.controller.createFeedLink()
            }
            ActionButton {
                objectName: "calendarFeedCopyButton"
                width: buttons.buttonWidth
                text: "Copy link"
                symbol: "content_copy"
                outlined: true
                fillColor: Theme.current.foreground
                enabled: section.controller.feedUrl !== ""
                onClicked: section.controller.copyFeedLink()
            }
            ActionButton {
                objectName: "calendarFeedTurnOffButton"
                visible: section.controller.feedActive
                width: buttons.buttonWidth
                text: "Turn off"
                symbol: "link_off"
                outlined: true
                fillColor: Theme.current.danger
                enabled: !section.controller.feedBusy
                onClicked: section.controller.turnOffFeed()
            }
        }
    }

    Dialog {
        id: renewDialog
        objectName: "renewFeedDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(380, parent ? parent.width - 32 : 380)
        modal: true
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle {
            radius: 16
            color: Theme.current.cardColor
            border.width: 1
            border.color: Theme.current.border
        }
        header: Text {
            objectName: "renewFeedDialogTitle"
            text: "Renew link?"
            leftPadding: 24
            topPadding: 24
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            color: section.textColor
        }
        contentItem: Text {
            objectName: "renewFeedDialogText"
            text: "The current link stops working at once. Calendar programs subscribed to it need the new link."
            wrapMode: Text.WordWrap
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            color: section.mutedColor
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 8
            rightPadding: 24
            bottomPadding: 20
            ActionButton {
                objectName: "renewFeedConfirmButton"
                width: 132
                text: "Renew link"
                symbol: "autorenew"
                onClicked: {
                    renewDialog.close()
                    section.controller.confirmRenewFeedLink()
                }
            }
            ActionButton {
                objectName: "renewFeedCancelButton"
                width: 96
                text: "Cancel"
                outlined: true
                fillColor: Theme.current.foreground
                onClicked: renewDialog.close()
            }
        }
    }
}
