pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Nimbrel.App

// The venue's booking calendar: a month grid or a year overview of every
// visit, which days can still be booked and how full they are, the selected
// day's visits and Innovation Exchange blocks, and "New Event", which starts
// the booking wizard on that day. Every rule is in CalendarScreenController.
// Keyboard: arrows move the selected day (a week up and down), Page Up and
// Page Down change the month, Enter opens "New Event".
Rectangle {
    id: page
    objectName: "calendarScreen"
    color: Theme.current.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property real margin: width >= 768 ? 16 : 8
    readonly property bool monthMode: controller.viewMode === "Month"

    CalendarScreenController {
        id: controller
        objectName: "calendarController"
        draftId: page.routeParams.draftId ?? ""
        onDraftReady: if (controller.draft !== undefined && controller.draft !== null) draftForm.openFor(controller.draft)
    }

    // The pagers follow the controller when it moves the focused month
    // (the keyboard, a tap in the year overview, a draft).
    Connections {
        target: controller
        function onViewChanged() {
            if (monthPager.count > 0 && monthPager.currentIndex !== controller.monthPage)
                monthPager.currentIndex = controller.monthPage
            if (yearPager.count > 0 && yearPager.currentIndex !== controller.yearPage)
                yearPager.currentIndex = controller.yearPage
        }
    }

    // The screen's keyboard entry: the arrows move the selected day in both
    // views, Page Up/Down turn the page, Enter opens "New Event" on a month
    // day and the month of the selected day from the year overview.
    Keys.onPressed: event => {
        const moves = { [Qt.Key_Left]: -1, [Qt.Key_Right]: 1, [Qt.Key_Up]: -7, [Qt.Key_Down]: 7 }
        if (moves[event.key] !== undefined) {
            controller.moveSelection(moves[event.key])
            event.accepted = true
        } else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
            const step = event.key === Qt.Key_PageUp ? -1 : 1
            if (page.monthMode)
                controller.showMonthPage(controller.monthPage + step)
            else
                controller.showYearPage(controller.yearPage + step)
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (page.monthMode)
                controller.newEvent()
            else
                controller.tapYearDay(controller.selectedDate)
            event.accepted = true
        }
    }
    Component.onCompleted: forceActiveFocus()
    activeFocusOnTab: true
    Accessible.role: Accessible.Pane
    Accessible.name: "Calendar " + controller.headerText + (controller.dayHeading !== "" ? ", selected " + controller.dayHeading : "")
    // A click anywhere on the calendar gives it the keyboard.
    TapHandler { onTapped: page.forceActiveFocus() }

    // --- states: loading, error, calendar -----------------------------------

    BusyIndicator {
        objectName: "calendarLoading"
        anchors.centerIn: parent
        visible: controller.loading
        running: visible
        Accessible.name: "Loading bookings"
    }

    Column {
        objectName: "calendarError"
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
            objectName: "calendarErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: controller.error
            color: Theme.current.danger
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        PrimaryButton {
            objectName: "calendarRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            text: "Retry"
            onClicked: controller.retry()
        }
    }

    ColumnLayout {
        id: body
        objectName: "calendarBody"
        anchors.fill: parent
        anchors.margins: page.margin
        spacing: page.margin
        visible: !controller.loading && controller.error === ""

        // --- the calendar panel: header and month grid or year overview -----
        Rectangle {
            id: panel
            objectName: "calendarPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: page.monthMode ? 70 : 100
            radius: 12
            color: Theme.current.cardColor
            border.width: 1
            border.color: Theme.current.border
            clip: true

            RowLayout {
                id: header
                objectName: "calendarHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                height: 36
                spacing: 8

                Text {
                    text: "calendar_today"
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: Theme.current.onSurface
                }
                Text {
                    objectName: "calendarHeaderText"
                    Layout.fillWidth: true
                    text: controller.headerText
                    color: Theme.current.onSurface
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 18
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Row {
                    objectName: "viewModeToggle"
                    Repeater {
                        model: ["Month", "Year"]
                        delegate: AbstractButton {
                            id: toggle
                            required property string modelData
                            required property int index
                            objectName: "viewMode" + modelData
                            width: 64
                            height: 32
                            focusPolicy: Qt.StrongFocus
                            checked: controller.viewMode === modelData
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData
                            Accessible.checked: checked
                            onClicked: controller.viewMode = modelData
                            Keys.onReturnPressed: controller.viewMode = modelData
                            background: Rectangle {
                                radius: 8
                                color: toggle.checked ? Theme.current.onSurface : Theme.current.muted
                                border.width: toggle.visualFocus ? 2 : 1
                                border.color: toggle.visualFocus ? Theme.current.borderStrong : Theme.current.border
                            }
                            contentItem: Text {
                                text: toggle.modelData
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: toggle.checked ? Theme.current.surface : Theme.current.foreground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 13
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }

            Item {
                id: views
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 8

                // Month mode: the weekday header and the month pager.
                Item {
                    id: monthView
                    objectName: "monthView"
                    anchors.fill: parent
                    opacity: page.monthMode ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 250 } }

                    Row {
                        id: weekdays
                        width: parent.width
                        height: 24
                        Repeater {
                            model: ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
                            delegate: Text {
                                required property string modelData
                                width: weekdays.width / 7
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData
                                color: Theme.current.mutedForeground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                        }
                    }

                    ListView {
                        id: monthPager
                        objectName: "monthPager"
                        anchors.top: weekdays.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        clip: true
                        orientation: ListView.Vertical
                        snapMode: ListView.SnapOneItem
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        highlightMoveDuration: 250
                        boundsBehavior: Flickable.StopAtBounds
                        // Pages are as high as the pager: until it has a height, none is made.
                        // Only while the month view shows (a hidden one would redraw at every change).
                        model: height > 50 && monthView.visible ? controller.monthPageCount : 0
                        // Only the user's paging moves the focused month; the pager follows the controller otherwise.
                        onMovementEnded: controller.showMonthPage(currentIndex)
                        onCountChanged: if (count > 0) {
                            currentIndex = controller.monthPage
                            positionViewAtIndex(controller.monthPage, ListView.Beginning)
                        }

                        delegate: MonthPage {
                            width: monthPager.width
                            height: monthPager.height
                        }
                    }
                }

                // Year mode: the year pager of twelve small months.
                ListView {
                    id: yearPager
                    objectName: "yearPager"
                    anchors.fill: parent
                    opacity: page.monthMode ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 250 } }
                    clip: true
                    orientation: ListView.Vertical
                    snapMode: ListView.SnapOneItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    highlightMoveDuration: 250
                    boundsBehavior: Flickable.StopAtBounds
                    model: height > 50 && visible ? controller.yearPageCount : 0
                    onMovementEnded: controller.showYearPage(currentIndex)
                    onCountChanged: if (count > 0) {
                        currentIndex = controller.yearPage
                        positionViewAtIndex(controller.yearPage, ListView.Beginning)
                    }

                    delegate: YearPage {
                        width: yearPager.width
                        height: yearPager.height
                    }
                }
            }
        }

        // --- the selected day's list (month mode only) -----------------------
        Rectangle {
            objectName: "dayList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 30
            visible: page.monthMode
            radius: 12
            color: Theme.current.cardColor
            border.width: 1
            border.color: Theme.current.border
            clip: true

            Text {
                id: dayHeading
                objectName: "dayHeading"
                x: 16
                y: 12
                text: controller.dayHeading
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 15
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            ListView {
                id: dayItems
                objectName: "dayItems"
                anchors.top: dayHeading.bottom
                anchors.topMargin: 8
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                clip: true
                model: controller.dayItems
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: 72 // room for the New Event button
                delegate: DayItemCard {
                    width: dayItems.width
                    isUser: controller.isUser
                    onOpened: bookingId => controller.openBooking(bookingId)
                }
            }

            Column {
                objectName: "dayEmpty"
                anchors.centerIn: parent
                visible: dayItems.count === 0
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "event_busy"
                    font.family: "Material Icons"
                    font.pixelSize: 32
                    color: Theme.current.mutedForeground
                }
                Text {
                    objectName: "dayEmptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.dayEmptyText
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                }
            }
        }
    }

    // "New Event" at the lower right.
    PrimaryButton {
        objectName: "newEventButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: page.margin + 12
        width: 150
        height: 48
        visible: body.visible && controller.showNewEvent
        text: "New Event"
        symbol: "add_circle_outline"
        onClicked: controller.newEvent()
    }

    // --- the parts of the grid ------------------------------------------------

    component MonthPage: Item {
        id: monthPage
        required property int index
        readonly property var cells: controller.monthCells(index, controller.revision)

        Grid {
            anchors.fill: parent
            columns: 7
            // By index: a new revision updates the 42 cells in place instead
            // of making them again.
            Repeater {
                model: 42
                delegate: DayCell {
                    required property int index
                    modelData: monthPage.cells[index]
                    width: monthPage.width / 7
                    height: monthPage.height / 6
                }
            }
        }
    }

    component DayCell: AbstractButton {
        id: cell
        property var modelData: ({})
        readonly property bool inMonth: modelData.day > 0
        enabled: inMonth && modelData.tappable
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Cell
        Accessible.name: inMonth ? Qt.formatDate(modelData.date, "dddd d MMMM yyyy")
                                   + (modelData.word !== "" ? ", " + modelData.word : "")
                                   + (modelData.full ? ", full" : "") : ""
        Accessible.selected: inMonth && modelData.selected
        onClicked: {
            controller.selectDay(modelData.date)
            page.forceActiveFocus()
        }

        background: Rectangle {
            radius: 8
            color: cell.hovered && cell.enabled ? Theme.current.hoverSubtle : "transparent"
        }
        contentItem: Item {
            visible: cell.inMonth
            Column {
                anchors.centerIn: parent
                spacing: 2

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cell.inMonth ? cell.modelData.day : ""
                    color: cell.inMonth && cell.modelData.dimmed ? Theme.current.dayDimmed : Theme.current.onSurface
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 18
                    font.bold: true
                    scale: cell.inMonth && cell.modelData.selected ? 1.1 : 1
                    Behavior on scale { NumberAnimation { duration: 150 } }
                }
                Rectangle {
                    objectName: "selectionBar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 3
                    radius: 1.5
                    width: cell.inMonth && (cell.modelData.selected || cell.modelData.today) ? 18 : 0
                    color: Theme.current.brand
                    opacity: cell.inMonth && cell.modelData.selected ? 1 : 0.25
                    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: text !== ""
                    text: cell.inMonth ? cell.modelData.word : ""
                    color: cell.inMonth && cell.modelData.wordColor ? cell.modelData.wordColor : Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }
    }

    component YearPage: Item {
        id: yearPage
        required property int index
        readonly property var months: controller.yearMonths(index, controller.revision)
        readonly property int columns: width >= 500 ? 3 : 2

        GridLayout {
            anchors.fill: parent
            columns: yearPage.columns
            rowSpacing: 6
            columnSpacing: 8
            Repeater {
                model: 12
                delegate: CompactMonth {
                    required property int index
                    modelData: yearPage.months[index]
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }

    component CompactMonth: Item {
        id: compact
        property var modelData: ({ days: [] })
        Text {
            id: monthName
            text: compact.modelData.name
            color: compact.modelData.current ? Theme.current.brand : Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 12
            font.bold: true
        }
        Grid {
            anchors.top: monthName.bottom
            anchors.topMargin: 2
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            columns: 7
            Repeater {
                model: 42
                delegate: AbstractButton {
                    id: day
                    required property int index
                    readonly property var modelData: compact.modelData.days[index] ?? ({ day: 0 })
                    width: compact.width / 7
                    height: (compact.height - monthName.height - 2) / 6
                    enabled: modelData.day > 0 && modelData.active
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData.day > 0 ? Qt.formatDate(modelData.date, "d MMMM yyyy") : ""
                    onClicked: controller.tapYearDay(modelData.date)
                    background: null
                    contentItem: Item {
                        Text {
                            anchors.centerIn: parent
                            text: day.modelData.day > 0 ? day.modelData.day : ""
                            color: day.modelData.today ? Theme.current.brand
                                 : day.modelData.active ? Theme.current.onSurface : Theme.current.dayDimmed
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: Math.max(8, Math.min(11, day.height * 0.6))
                            font.bold: day.modelData.today === true
                        }
                        // The keyboard's day, while the calendar has the keyboard.
                        Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(parent.width, parent.height + 4)
                            height: parent.height
                            radius: 3
                            color: "transparent"
                            border.width: 1.5
                            border.color: Theme.current.brand
                            visible: day.modelData.selected === true && page.activeFocus
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: 8
                            height: 2
                            radius: 1
                            visible: day.modelData.active === true
                            color: day.modelData.barColor ? day.modelData.barColor : Theme.current.success
                        }
                    }
                }
            }
        }
    }

    component DayItemCard: AbstractButton {
        id: card
        required property var modelData
        property bool isUser: true
        readonly property bool isBlock: modelData.kind === "block"
        readonly property bool showDetails: !isBlock && modelData.details === true
        readonly property color dotColor: isBlock ? Theme.current.textFaint : modelData.statusColor
        signal opened(string bookingId)

        implicitHeight: implicitContentHeight + 20
        padding: 10
        leftPadding: 12
        rightPadding: 12
        enabled: !isBlock
        focusPolicy: isBlock ? Qt.NoFocus : Qt.StrongFocus
        Accessible.role: isBlock ? Accessible.StaticText : Accessible.Button
        Accessible.name: modelData.title + ", " + modelData.time + (showDetails ? ", " + modelData.statusWord : "")
        onClicked: opened(modelData.id)
        Keys.onReturnPressed: opened(modelData.id)

        background: Rectangle {
            radius: 10
            color: card.hovered && card.enabled ? Theme.current.hoverSubtle : Theme.current.muted
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.current.borderStrong
        }
        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 10
                Layout.preferredHeight: 10
                Layout.alignment: Qt.AlignVCenter
                radius: 5
                color: card.dotColor
                SequentialAnimation on opacity {
                    running: !card.isBlock && card.modelData.pulse === true
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.3; to: 1; duration: 1000 }
                    NumberAnimation { from: 1; to: 0.3; duration: 1000 }
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: card.modelData.title
                    color: Theme.current.onSurface
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    text: card.modelData.time
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
                Text {
                    visible: card.showDetails && card.modelData.interestArea !== ""
                    text: card.showDetails ? card.modelData.interestArea
                                             + (card.modelData.attendees > 0 ? "  ·  " + card.modelData.attendees + " attendees" : "") : ""
                    color: Theme.current.textSecondary
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
            }
            Text {
                Layout.alignment: Qt.AlignVCenter
                visible: card.isBlock
                text: "lock_clock"
                font.family: "Material Icons"
                font.pixelSize: 18
                color: Theme.current.mutedForeground
            }
            Label {
                Layout.alignment: Qt.AlignVCenter
                visible: card.showDetails
                leftPadding: 8
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                text: card.showDetails ? card.modelData.statusWord : ""
                color: card.dotColor
                font.family: Theme.current.textFontFamily
                font.pixelSize: 10
                font.bold: true
                background: Rectangle {
                    radius: 10
                    color: Theme.withAlpha(card.dotColor, 0.15)
                }
            }
        }
    }

    // --- the wizard and the booking form ----------------------------------------

    BookingFlowHost {
        flow: controller.flow
        calendar: controller
        onFinished: page.forceActiveFocus()
    }

    // The booking form of a draft, full screen over everything.
    DraftFormHost {
        id: draftForm
        calendar: controller
        onFinished: page.forceActiveFocus()
    }
}
