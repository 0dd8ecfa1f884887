pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The details of one visit booking, the content of the routed sheet
// "bookingDetails": a header with the close control, "Booking Details",
// share, add to calendar (approved), edit and reschedule (when allowed);
// the cards of the booking from the status stepper down to the access
// information with its badges; and the decisions of an administrator or a
// manager while the booking waits. A spinner until the first load, the error
// with "Retry" when none came. Pulling the list down (or F5) reloads it.
Item {
    id: content
    objectName: "bookingDetailsScreen"
    Accessible.role: Accessible.Pane
    Accessible.name: "Booking Details"

    // Handed in by the sheet that shows this content (DrawerHost).
    property string itemId
    property string drawerType
    property string contentName
    property BottomSheet sheet: null
    // The close operation: the sheet closes and the location goes back.
    signal close()

    readonly property alias controller: controller
    readonly property alias list: scroller

    // One card's place in the list, with the section it shows.
    component CardSlot: Item {
        required property string kind
        required property string sectionKey
        required property string title
        required property string text
        required property string footer
        required property string tone
        required property var rows
        required property var chips
        required property var attachments
        required property var attendees
    }
    // The cards keep to a readable column on wide windows.
    readonly property real columnWidth: Math.min(width - 32, 760)
    readonly property real columnX: (width - columnWidth) / 2

    function toneColor(tone) {
        if (tone === "danger")
            return Theme.current.danger
        if (tone === "warning")
            return Theme.current.brand
        if (tone === "success")
            return Theme.current.success
        return Theme.current.accent
    }
    function decide(key) {
        if (key === "approve")
            controller.confirm("approve", "")
        else
            decisionDialog.ask(key)
    }
    function openAttachment(tile) {
        if (tile.image)
            imageViewer.show(controller.imageUrls, tile.imageIndex)
        else
            opener.openDocument(tile.url)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5 || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))) {
            controller.reload()
            event.accepted = true
        }
    }

    BookingDetailsController {
        id: controller
        objectName: "bookingDetailsController"
        bookingId: content.itemId
        onCloseRequested: content.close()
    }

    DocumentOpener {
        id: opener
        shown: content.visible
    }
    DocumentOpenerDialogs {
        opener: opener
    }

    Binding {
        target: content.sheet
        property: "scrollTarget"
        value: scroller
        when: content.sheet !== null
    }

    Item {
        id: header
        objectName: "bookingDetailsHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        Accessible.role: Accessible.TitleBar
        Accessible.name: title.text

        IconButton {
            id: closeButton
            objectName: "bookingCloseButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "close"
            tip: "Close"
            onClicked: content.close()
        }

        Text {
            id: title
            objectName: "bookingDetailsTitle"
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.right: tools.left
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: "Booking Details"
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            IconButton {
                id: shareButton
                objectName: "bookingShareButton"
                visible: controller.hasBooking
                symbol: "share"
                tip: "Share Booking"
                onClicked: controller.share()
            }
            IconButton {
                objectName: "bookingAddToCalendarButton"
                visible: controller.canAddToCalendar
                symbol: "event_available"
                tip: "Add to calendar"
                onClicked: controller.addToCalendar()
            }
            IconButton {
                id: editButton
                objectName: "bookingEditButton"
                visible: controller.canEdit
                symbol: "edit"
                tip: "Edit Booking"
                symbolColor: Theme.current.brand
                onClicked: editSheets.openEdit(controller.bookingRecord())
            }
            IconButton {
                id: rescheduleButton
                objectName: "bookingRescheduleButton"
                visible: controller.canReschedule
                symbol: "edit_calendar"
                tip: "Reschedule Booking"
                symbolColor: Theme.current.brand
                onClicked: editSheets.openReschedule(controller.bookingRecord())
            }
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
        objectName: "bookingDetailsLoading"
        anchors.centerIn: body
        width: 36
        height: 36
        visible: controller.loading && !controller.hasBooking
        running: visible
    }

    // The failure of the last load, or no booking at all.
    Column {
        objectName: "bookingDetailsError"
        anchors.centerIn: body
        width: content.columnWidth
        spacing: 12
        visible: !controller.loading && !controller.hasBooking

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controller.errorText.length > 0
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: Theme.current.danger
        }
        Text {
            objectName: "bookingDetailsErrorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: controller.errorText.length > 0 ? "Error Loading Booking" : "Booking not found"
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "bookingDetailsErrorText"
            width: parent.width
            visible: controller.errorText.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.errorText
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        PrimaryButton {
            objectName: "bookingDetailsRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controller.errorText.length > 0
            width: 140
            text: "Retry"
            onClicked: controller.reload()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // The cards, top to bottom; the decisions follow the last one.
    ListView {
        id: scroller
        objectName: "bookingDetailsList"
        anchors.fill: body
        visible: controller.hasBooking
        clip: true
        spacing: 12
        topMargin: 16
        bottomMargin: 24
        model: controller.sections
        boundsBehavior: Flickable.DragOverBounds
        // A card keeps its place while a tall one above it is made.
        cacheBuffer: 2000
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Booking Details"

        // Pulled down past the top and let go: reload.
        readonly property bool pulled: contentY < -topMargin - 72
        onDragEnded: if (pulled) controller.reload()
        Keys.onUpPressed: scroller.flick(0, 900)
        Keys.onDownPressed: scroller.flick(0, -900)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageDown) {
                scroller.contentY = Math.min(scroller.contentY + scroller.height * 0.9,
                                             Math.max(-scroller.topMargin, scroller.contentHeight - scroller.height + scroller.bottomMargin))
                event.accepted = true
            } else if (event.key === Qt.Key_PageUp) {
                scroller.contentY = Math.max(-scroller.topMargin, scroller.contentY - scroller.height * 0.9)
                event.accepted = true
            } else if (event.key === Qt.Key_Home) {
                scroller.positionViewAtBeginning()
                event.accepted = true
            } else if (event.key === Qt.Key_End) {
                scroller.positionViewAtEnd()
                event.accepted = true
            }
        }

        delegate: CardSlot {
            id: cardSlot
            objectName: "bookingSection_" + sectionKey
            x: content.columnX
            width: content.columnWidth
            height: stepperCard.visible ? stepperCard.implicitHeight : notice.visible ? notice.implicitHeight : rowsCard.visible ? rowsCard.implicitHeight : notes.visible ? notes.implicitHeight : answers.visible ? answers.implicitHeight : files.visible ? files.implicitHeight : guests.visible ? guests.implicitHeight : access.visible ? access.implicitHeight : decisions.visible ? decisions.implicitHeight : 0


            Rectangle {
                id: stepperCard
                visible: cardSlot.kind === "stepper"
                width: parent.width
                property CardSlot slot: cardSlot
                implicitHeight: 88
                radius: 12
                color: Theme.current.muted
                BookingStatusStepper {
                    objectName: "bookingDetailsStepper"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    status: controller.status
                    animate: content.visible && !(content.sheet && content.sheet.closing)
                }
            }

            Rectangle {
                id: notice
                visible: cardSlot.kind === "notice"
                width: parent.width
                property CardSlot slot: cardSlot
                readonly property color toneColour: content.toneColor(slot ? slot.tone : "")
                implicitHeight: noticeColumn.implicitHeight + 28
                radius: 12
                color: Theme.withAlpha(toneColour, 0.1)
                border.width: 1
                border.color: Theme.withAlpha(toneColour, 0.4)
                Accessible.role: Accessible.StaticText
                Accessible.name: slot ? slot.title + ": " + slot.text : ""

                Row {
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Text {
                        text: notice.slot && notice.slot.tone === "danger" ? "cancel" : "info"
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        color: notice.toneColour
                    }
                    Column {
                        id: noticeColumn
                        width: parent.width - 30
                        spacing: 4
                        Text {
                            objectName: "noticeTitle"
                            width: parent.width
                            text: notice.slot ? notice.slot.title : ""
                            wrapMode: Text.Wrap
                            color: notice.toneColour
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "noticeText"
                            width: parent.width
                            text: notice.slot ? notice.slot.text : ""
                            wrapMode: Text.Wrap
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            objectName: "noticeFooter"
                            width: parent.width
                            visible: text.length > 0
                            text: notice.slot ? notice.slot.footer : ""
                            wrapMode: Text.Wrap
                            color: Theme.current.mutedForeground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 12
                        }
                    }
                }
            }

            BookingDetailCard {
                id: rowsCard
                visible: cardSlot.kind === "rows" || cardSlot.kind === "metadata"
                width: parent.width
                property CardSlot slot: cardSlot
                key: slot ? slot.sectionKey : ""
                title: slot ? slot.title : ""
                rows: visible && slot ? slot.rows : []
                chips: visible && slot ? slot.chips : []
                chipsLabel: "Target Audience"
            }

            BookingDetailCard {
                id: notes
                visible: cardSlot.kind === "text"
                width: parent.width
                property CardSlot slot: cardSlot
                key: slot ? slot.sectionKey : ""
                title: slot ? slot.title : ""
                TextEdit {
                    objectName: "notesText"
                    width: parent.width
                    text: notes.slot ? notes.slot.text : ""
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: Text.Wrap
                    color: Theme.current.foreground
                    selectionColor: Theme.current.selection
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
            }

            BookingDetailCard {
                id: answers
                visible: cardSlot.kind === "answers"
                width: parent.width
                property CardSlot slot: cardSlot
                key: slot ? slot.sectionKey : ""
                title: slot ? slot.title : ""

                Text {
                    width: parent.width
                    visible: answers.slot !== null && answers.slot.text.length > 0
                    text: answers.slot ? answers.slot.text : ""
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
                Repeater {
                    model: answers.slot ? answers.slot.rows : []
                    delegate: Column {
                        id: answer
                        required property var modelData
                        objectName: "answer_" + modelData.key
                        width: parent ? parent.width : 0
                        spacing: 6
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + ": " + modelData.value
                        Text {
                            width: parent.width
                            text: answer.modelData.label
                            wrapMode: Text.Wrap
                            color: Theme.current.mutedForeground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            width: parent.width
                            height: answerText.implicitHeight + 20
                            radius: 8
                            color: Theme.current.cardColor
                            border.width: 1
                            border.color: Theme.current.border
                            Text {
                                id: answerText
                                x: 10
                                y: 10
                                width: parent.width - 20
                                text: answer.modelData.value
                                wrapMode: Text.Wrap
                                color: Theme.current.foreground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }

            BookingDetailCard {
                id: files
                visible: cardSlot.kind === "attachments"
                width: parent.width
                property CardSlot slot: cardSlot
                key: slot ? slot.sectionKey : ""
                title: slot ? slot.title : ""

                Grid {
                    id: grid
                    objectName: "attachmentGrid"
                    width: parent.width
                    columns: 3
                    spacing: 8
                    readonly property real tile: (width - 2 * spacing) / 3

                    Repeater {
                        model: files.slot ? files.slot.attachments : []
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            required property int index
                            objectName: "attachment" + index
                            width: grid.tile
                            height: grid.tile
                            radius: 10
                            clip: true
                            color: Theme.current.cardColor
                            border.width: tile.activeFocus ? 2 : 1
                            border.color: tile.activeFocus ? Theme.current.accent : Theme.current.border
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: "Open " + modelData.fileName
                            Keys.onReturnPressed: content.openAttachment(modelData)
                            Keys.onEnterPressed: content.openAttachment(modelData)
                            Keys.onSpacePressed: content.openAttachment(modelData)

                            Image {
                                id: picture
                                anchors.fill: parent
                                visible: tile.modelData.image && status === Image.Ready
                                source: tile.modelData.image ? tile.modelData.url : ""
                                sourceSize.width: 2 * grid.tile
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            ProgressCircle {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                visible: picture.status === Image.Loading
                                color: Theme.current.mutedForeground
                            }
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                spacing: 4
                                visible: !tile.modelData.image || picture.status === Image.Error
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: FileUtils.getFileIcon(tile.modelData.url)
                                    font.family: "Material Icons"
                                    font.pixelSize: 36
                                    color: FileUtils.getFileIconColor(tile.modelData.url)
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: tile.modelData.fileName
                                    elide: Text.ElideMiddle
                                    color: Theme.current.mutedForeground
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 11
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: content.openAttachment(tile.modelData)
                            }
                        }
                    }
                }
            }

            BookingDetailCard {
                id: guests
                visible: cardSlot.kind === "attendees"
                width: parent.width
                property CardSlot slot: cardSlot
                key: slot ? slot.sectionKey : ""
                title: slot ? slot.title : ""

                Repeater {
                    model: guests.slot ? guests.slot.attendees : []
                    delegate: Rectangle {
                        id: guest
                        required property var modelData
                        required property int index
                        objectName: "attendeeCard" + index
                        width: parent ? parent.width : 0
                        height: guestColumn.implicitHeight + 24
                        radius: 10
                        color: Theme.current.cardColor
                        border.width: 1
                        border.color: Theme.current.border
                        Accessible.role: Accessible.Grouping
                        Accessible.name: modelData.name

                        Column {
                            id: guestColumn
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 10

                            Row {
                                spacing: 10
                                width: parent.width
                                Text {
                                    text: "person"
                                    font.family: "Material Icons"
                                    font.pixelSize: 28
                                    color: Theme.current.accent
                                }
                                Column {
                                    width: parent.width - 38
                                    Text {
                                        objectName: "attendeeName"
                                        width: parent.width
                                        text: guest.modelData.name
                                        elide: Text.ElideRight
                                        color: Theme.current.foreground
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                    }
                                    Text {
                                        objectName: "attendeeEmail"
                                        width: parent.width
                                        text: guest.modelData.email
                                        elide: Text.ElideRight
                                        color: Theme.current.mutedForeground
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 13
                                    }
                                }
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.current.border
                                visible: guest.modelData.rows.length > 0 || guest.modelData.linkedinProfile.length > 0
                            }
                            Repeater {
                                model: guest.modelData.rows
                                delegate: Column {
                                    id: fact
                                    required property var modelData
                                    objectName: "attendeeRow_" + modelData.key
                                    width: guestColumn.width
                                    spacing: 1
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: modelData.label + ": " + modelData.value
                                    Text {
                                        width: parent.width
                                        text: fact.modelData.label
                                        color: Theme.current.mutedForeground
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 12
                                    }
                                    Text {
                                        width: parent.width
                                        text: fact.modelData.value
                                        wrapMode: Text.Wrap
                                        color: Theme.current.foreground
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 14
                                    }
                                }
                            }
                            TextButton {
                                objectName: "linkedinLink"
                                visible: guest.modelData.linkedinProfile.length > 0
                                text: "View LinkedIn Profile"
                                textColor: Theme.current.accent
                                onClicked: content.controller.openProfile(guest.modelData.linkedinProfile)
                            }
                        }
                    }
                }
            }

            Column {
                id: access
                visible: cardSlot.kind === "access"
                width: parent.width
                property CardSlot slot: cardSlot
                spacing: 12

                BookingDetailCard {
                    id: accessRows
                    width: parent.width
                    height: implicitHeight
                    key: access.slot ? access.slot.sectionKey : ""
                    title: access.slot ? access.slot.title : ""
                    rows: access.visible && access.slot ? access.slot.rows : []
                }
                BookingBadgeCarousel {
                    id: carousel
                    width: parent.width
                    height: implicitHeight
                    controller: content.controller
                    active: access.visible
                }
            }

            Column {
                id: decisions
                objectName: "bookingDecisions"
                visible: cardSlot.kind === "decisions"
                width: parent.width
                spacing: 10

                Repeater {
                    model: decisions.visible ? controller.actionRows : []

                    delegate: Row {
                        id: buttonRow
                        required property var modelData
                        width: decisions.width
                        spacing: 10

                        Repeater {
                            model: buttonRow.modelData

                            delegate: ActionButton {
                                id: decision
                                required property var modelData
                                objectName: "decision_" + modelData.key
                                width: (buttonRow.width - (buttonRow.modelData.length - 1) * 10) / buttonRow.modelData.length
                                text: modelData.label
                                symbol: modelData.symbol
                                outlined: modelData.key !== "approve"
                                fillColor: content.toneColor(modelData.tone)
                                foreground: modelData.key === "approve" ? Theme.current.onSuccess : Theme.current.onAccent
                                enabled: !controller.processing
                                busy: modelData.key === "approve" && controller.processing
                                progressName: "bookingApproveProgress"
                                onClicked: {
                                    decisionDialog.returnFocusTo = decision
                                    content.decide(modelData.key)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A reload over a shown booking, or the list pulled far enough to reload.
    BusyIndicator {
        objectName: "bookingDetailsRefreshing"
        anchors.top: body.top
        anchors.topMargin: 8
        anchors.horizontalCenter: body.horizontalCenter
        width: 28
        height: 28
        visible: controller.hasBooking && (controller.refreshing || scroller.pulled)
        running: visible
    }

    BookingDecisionDialog {
        id: decisionDialog
        controller: controller
    }

    AttachmentImageViewer {
        id: imageViewer
        returnFocusTo: scroller
    }

    BookingEditSheets {
        id: editSheets
        onEdited: controller.reload()
    }
}
