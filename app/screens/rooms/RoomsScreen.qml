pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Nimbrel.App

// The meeting rooms: a week strip to pick the day, the eight rooms with their
// occupancy of that day, and for each room a sheet with the day's timeline
// from which the room is booked. Every rule is in RoomsScreenController.
// Keyboard: Tab reaches "Today", the week strip (Left and Right change the
// day) and the grid (the arrows move between rooms, Enter opens one); F5
// loads the day again; Escape closes a sheet.
Rectangle {
    id: page
    objectName: "roomsScreen"
    color: Theme.current.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property real margin: width >= 768 ? 16 : 8
    // Four columns in a window wider than 900, else two.
    readonly property bool wide: (Window.width > 0 ? Window.width : width) > 900
    readonly property int columns: wide ? 4 : 2
    readonly property real cardRatio: wide ? 1.3 : 0.95
    readonly property bool gridShown: controller.loaded && controller.error === ""

    function levelColour(level: string): color {
        return level === "danger" ? Theme.current.danger
             : level === "warning" ? Theme.current.warning : Theme.current.success
    }
    function openRoom(room: string) {
        if (controller.openRoomSheet(room))
            roomSheet.open()
    }

    RoomsScreenController {
        id: controller
        objectName: "roomsController"
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            controller.reload()
            event.accepted = true
        }
    }
    Component.onCompleted: forceActiveFocus()
    Accessible.role: Accessible.Pane
    Accessible.name: "Meeting rooms, " + controller.monthTitle

    // --- the week strip ---------------------------------------------------------

    Rectangle {
        id: strip
        objectName: "roomsDayStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: page.margin
        height: stripTitle.height + days.height + 36
        radius: 12
        color: Theme.current.cardColor
        border.width: 1
        border.color: Theme.current.border

        Text {
            id: stripTitle
            objectName: "roomsMonthTitle"
            x: 16
            y: 12
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: controller.monthTitle
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Button {
            id: todayButton
            objectName: "roomsTodayButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 12
            height: 32
            text: "Today"
            enabled: !controller.todaySelected
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: controller.selectToday()
            contentItem: Text {
                text: todayButton.text
                color: todayButton.enabled ? Theme.current.foreground : Theme.current.disabledForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 72
                radius: 8
                color: todayButton.hovered && todayButton.enabled ? Theme.current.hoverSubtle : "transparent"
                border.width: todayButton.visualFocus ? 2 : 1
                border.color: todayButton.visualFocus ? Theme.current.borderStrong
                            : todayButton.enabled ? Theme.current.controlBorder : Theme.current.border
            }
        }

        // One stop for the keyboard: Left and Right move the selected day.
        FocusScope {
            id: days
            objectName: "dayStrip"
            x: 12
            anchors.top: stripTitle.bottom
            anchors.topMargin: 12
            width: parent.width - 24
            height: 64
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Days of this week"
            Keys.onLeftPressed: controller.moveDay(-1)
            Keys.onRightPressed: controller.moveDay(1)

            Row {
                anchors.fill: parent
                Repeater {
                    model: controller.week
                    delegate: AbstractButton {
                        id: dayCell
                        required property date date
                        required property string weekday
                        required property int dayOfMonth
                        required property bool selected
                        required property bool today
                        required property bool past
                        required property string accessibleName
                        objectName: "dayCell_" + weekday
                        width: days.width / 7
                        height: days.height
                        enabled: !past
                        opacity: past ? 0.3 : 1
                        focusPolicy: Qt.NoFocus
                        Accessible.role: Accessible.ListItem
                        Accessible.name: accessibleName
                        Accessible.selected: selected
                        onClicked: {
                            controller.selectDay(date)
                            days.forceActiveFocus()
                        }
                        background: Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            radius: 10
                            color: dayCell.selected ? Theme.current.accent
                                 : dayCell.hovered && dayCell.enabled ? Theme.current.hoverSubtle : "transparent"
                            border.width: dayCell.selected && days.activeFocus ? 2
                                        : !dayCell.selected && dayCell.today ? 1.5 : 0
                            border.color: dayCell.selected ? Theme.current.borderStrong : Theme.current.accent
                        }
                        contentItem: Column {
                            spacing: 2
                            topPadding: 10
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: dayCell.weekday
                                color: dayCell.selected ? Theme.current.onAccent : Theme.current.mutedForeground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: dayCell.dayOfMonth
                                color: dayCell.selected ? Theme.current.onAccent : Theme.current.onSurface
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    // --- the rooms: loading, error, grid -------------------------------------------

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: page.margin - 6
        anchors.rightMargin: page.margin - 6
        anchors.topMargin: page.margin - 6

        BusyIndicator {
            objectName: "roomsLoading"
            anchors.centerIn: parent
            visible: controller.loading && !page.gridShown
            running: visible
            Accessible.name: "Loading rooms"
        }

        // A reload of a day already shown: a thin running line, the cards stay.
        Item {
            id: refreshLine
            objectName: "roomsRefreshing"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            height: 2
            clip: true
            visible: controller.loading && page.gridShown
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Refreshing rooms"
            Rectangle {
                width: refreshLine.width / 4
                height: refreshLine.height
                radius: 1
                color: Theme.current.brand
                NumberAnimation on x {
                    from: -refreshLine.width / 4
                    to: refreshLine.width
                    duration: 900
                    loops: Animation.Infinite
                    running: refreshLine.visible
                }
            }
        }

        Column {
            objectName: "roomsError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            visible: !controller.loading && controller.error !== ""
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "error_outline"
                font.family: "Material Icons"
                font.pixelSize: 48
                color: Theme.current.danger
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Error loading rooms"
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "roomsErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.error
                color: Theme.current.danger
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            PrimaryButton {
                objectName: "roomsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                text: "Retry"
                onClicked: controller.reload()
            }
        }

        // Pulled down past this, the grid loads the day again.
        Text {
            objectName: "roomsPullHint"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            visible: grid.visible && grid.contentY - grid.originY < -16
            text: "refresh"
            rotation: Math.min(360, -(grid.contentY - grid.originY) * 4)
            font.family: "Material Icons"
            font.pixelSize: 24
            color: grid.contentY - grid.originY < -64 ? Theme.current.brand : Theme.current.mutedForeground
        }

        GridView {
            id: grid
            objectName: "roomGrid"
            anchors.fill: parent
            visible: page.gridShown
            clip: true
            model: controller.rooms
            cellWidth: width / page.columns
            cellHeight: (cellWidth - 12) / page.cardRatio + 12
            boundsBehavior: Flickable.DragOverBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            Accessible.role: Accessible.List
            Accessible.name: "Rooms"
            onDragEnded: if (contentY - originY < -64) controller.reload()
            Keys.onReturnPressed: page.openRoom(controller.roomAt(currentIndex))
            Keys.onEnterPressed: page.openRoom(controller.roomAt(currentIndex))
            Keys.onSpacePressed: page.openRoom(controller.roomAt(currentIndex))

            delegate: RoomCard {
                width: grid.cellWidth
                height: grid.cellHeight
            }
        }
    }

    component RoomCard: Item {
        id: card
        required property int index
        required property string room
        required property string label
        required property string icon
        required property string capacityText
        required property string badgeText
        required property string badgeLevel
        required property bool busy
        required property real usageFill
        required property string usageLevel
        required property string usageText
        required property int approved
        required property int pending
        required property string accessibleName
        readonly property bool keyboardCurrent: GridView.isCurrentItem && grid.activeFocus
        readonly property real infoHeight: 84

        objectName: "roomCard_" + room
        Accessible.role: Accessible.ListItem
        Accessible.name: accessibleName
        Accessible.selected: GridView.isCurrentItem

        TapHandler {
            onTapped: {
                grid.currentIndex = card.index
                grid.forceActiveFocus()
                page.openRoom(card.room)
            }
        }
        HoverHandler {
            id: hover
        }

        Rectangle {
            id: face
            anchors.fill: parent
            anchors.margins: 6
            radius: 12
            color: hover.hovered ? Theme.current.hoverSubtle : Theme.current.cardColor

            // The picture with its gradient, the room and the badge.
            Item {
                id: picture
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: Math.max(48, parent.height - card.infoHeight)

                Image {
                    anchors.fill: parent
                    source: AppAssets.url("images/venue.jpg")
                    sourceSize.width: 640
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Theme.withAlpha(Theme.current.scrim, 0.05) }
                        GradientStop { position: 1.0; color: Theme.withAlpha(Theme.current.scrim, 0.72) }
                    }
                }
                Row {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.icon
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        color: Theme.current.onPhoto
                    }
                    Text {
                        objectName: "roomLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 26
                        text: card.label
                        elide: Text.ElideRight
                        color: Theme.current.onPhoto
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Rectangle {
                    objectName: "roomBadge"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    width: badgeRow.implicitWidth + 16
                    height: 22
                    radius: 11
                    color: page.levelColour(card.badgeLevel)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: card.busy
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.current.onPhoto
                        }
                        Text {
                            objectName: "roomBadgeText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.badgeText
                            color: Theme.current.onPhoto
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 11
                            font.bold: true
                        }
                    }
                }
                // The card's rounded upper corners, over the picture.
                CardCorners {
                    anchors.fill: parent
                }
            }

            // Capacity, usage and the day's requests.
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: picture.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                spacing: 8

                Text {
                    text: card.capacityText
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
                Rectangle {
                    objectName: "roomUsageBar"
                    width: parent.width
                    height: 6
                    radius: 3
                    color: Theme.current.muted
                    Rectangle {
                        width: parent.width * card.usageFill
                        height: parent.height
                        radius: 3
                        color: page.levelColour(card.usageLevel)
                        Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                    }
                }
                Item {
                    width: parent.width
                    height: 18
                    Text {
                        objectName: "roomUsageText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.usageText
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        CountDot {
                            visible: card.approved > 0
                            count: card.approved
                            dotColor: Theme.current.success
                            Accessible.name: card.approved + " approved"
                        }
                        CountDot {
                            visible: card.pending > 0
                            count: card.pending
                            dotColor: Theme.current.warning
                            Accessible.name: card.pending + " pending"
                        }
                    }
                }
            }

            // Over everything: the line around the card, red and thicker while
            // the room is busy, strong while the keyboard is on it.
            Rectangle {
                anchors.fill: parent
                anchors.margins: card.keyboardCurrent ? -2 : 0
                radius: card.keyboardCurrent ? 14 : 12
                color: "transparent"
                border.width: card.keyboardCurrent ? 2 : card.busy ? 2.5 : 1
                border.color: card.keyboardCurrent ? Theme.current.borderStrong
                            : card.busy ? Theme.current.danger : Theme.current.border
            }
        }
    }

    // Paints what lies outside the card's rounded upper corners in the page
    // colour, over the picture.
    component CardCorners: Shape {
        id: corners
        readonly property real r: 12
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: Theme.current.pageBackground
            strokeColor: "transparent"
            startX: 0
            startY: 0
            PathLine { x: corners.r; y: 0 }
            PathArc { x: 0; y: corners.r; radiusX: corners.r; radiusY: corners.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: 0 }
        }
        ShapePath {
            fillColor: Theme.current.pageBackground
            strokeColor: "transparent"
            startX: corners.width
            startY: 0
            PathLine { x: corners.width; y: corners.r }
            PathArc { x: corners.width - corners.r; y: 0; radiusX: corners.r; radiusY: corners.r; direction: PathArc.Counterclockwise }
            PathLine { x: corners.width; y: 0 }
        }
    }

    component CountDot: Row {
        id: dot
        property int count
        property color dotColor
        spacing: 4
        Accessible.role: Accessible.StaticText
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: dot.dotColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dot.count
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    // --- the sheets -------------------------------------------------------------

    RoomDaySheet {
        id: roomSheet
        objectName: "roomDay"
        controller: controller
        onBookClicked: {
            const room = controller.openRoom
            roomSheet.close()
            formHost.openFor(room)
        }
        onSlotOpened: (row, opener) => slotSheet.show(controller.slotDetails(row), opener)
        onFinished: {
            controller.closeRoomSheet()
            if (!formHost.isOpen)
                grid.forceActiveFocus()
        }
    }

    RoomSlotSheet {
        id: slotSheet
        objectName: "roomSlot"
    }

    // The booking form, made fresh for each booking and gone once it closes.
    Item {
        id: formHost
        property RoomBookingFormSheet current: null
        readonly property bool isOpen: current !== null

        function openFor(room: string) {
            if (current)
                return
            const sheet = formComponent.createObject(formHost, { room: room })
            current = sheet
            sheet.finished.connect(() => {
                if (formHost.current === sheet)
                    formHost.current = null
                sheet.destroy()
                grid.forceActiveFocus()
            })
            sheet.open()
        }

        Component {
            id: formComponent
            RoomBookingFormSheet {
                objectName: "roomBookingForm"
                screen: controller
            }
        }
    }
}
