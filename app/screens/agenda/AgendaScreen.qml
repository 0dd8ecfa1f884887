pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbrel.App

// The agenda of confirmed visits: one month as a timeline of days, each day
// a weekday pill, its date and event count, then its booking cards. The
// header steps months and jumps back to the current one. Every rule is in
// AgendaScreenController; the rows come from its flat list model.
// Keyboard: Tab reaches the month buttons and the cards, the arrows move
// between cards, Enter opens one, Page Up/Down change the month, F5 reloads.
// A row holds both parts, the day heading and the card, and shows the one of
// its kind: Qt 6.4 cannot load a bound component through a Loader, and the
// hidden part costs less than a second delegate type would.
Rectangle {
    id: page
    objectName: "agendaScreen"
    color: Theme.current.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property real margin: width >= 768 ? 16 : 8
    readonly property bool narrow: width < 768

    AgendaScreenController {
        id: controller
        objectName: "agendaController"
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "Agenda " + controller.monthTitle
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            controller.retry()
            event.accepted = true
        } else if (event.key === Qt.Key_PageUp) {
            controller.previousMonth()
            event.accepted = true
        } else if (event.key === Qt.Key_PageDown) {
            controller.nextMonth()
            event.accepted = true
        }
    }

    // --- header: previous, the month, next, today ---------------------------

    RowLayout {
        id: header
        objectName: "agendaHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: page.margin
        height: 48
        spacing: 4

        IconButton {
            objectName: "agendaPrevious"
            symbol: "chevron_left"
            tip: "Previous month"
            onClicked: controller.previousMonth()
        }
        Text {
            objectName: "agendaMonthTitle"
            Layout.preferredWidth: page.narrow ? 150 : 190
            horizontalAlignment: Text.AlignHCenter
            text: controller.monthTitle
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: page.narrow ? 18 : 20
            font.bold: true
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        IconButton {
            objectName: "agendaNext"
            symbol: "chevron_right"
            tip: "Next month"
            onClicked: controller.nextMonth()
        }
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "agendaToday"
            Layout.preferredWidth: 112
            Layout.preferredHeight: 40
            text: "Today"
            symbol: "today"
            outlined: true
            fillColor: Theme.current.onSurface
            enabled: !controller.isCurrentMonth
            onClicked: controller.goToToday()
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        // --- states: loading, error, empty ----------------------------------

        BusyIndicator {
            objectName: "agendaLoading"
            anchors.centerIn: parent
            visible: controller.loading
            running: visible
            Accessible.name: "Loading agenda"
        }

        Column {
            objectName: "agendaError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            visible: !controller.loading && controller.errorText !== ""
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
                text: "Error loading agenda"
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "agendaErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.errorText
                color: Theme.current.danger
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            PrimaryButton {
                objectName: "agendaRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                text: "Retry"
                onClicked: controller.retry()
            }
        }

        Column {
            objectName: "agendaEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            visible: controller.empty
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: "No events this month. " + controller.emptyDetail
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "event_busy"
                font.family: "Material Icons"
                font.pixelSize: 48
                color: Theme.current.mutedForeground
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No events this month"
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                objectName: "agendaEmptyDetail"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.emptyDetail
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }

        // --- the timeline -----------------------------------------------------

        ListView {
            id: timeline
            objectName: "agendaTimeline"
            anchors.fill: parent
            anchors.leftMargin: page.margin
            anchors.rightMargin: page.margin
            visible: !controller.loading && controller.errorText === "" && !controller.empty
            clip: true
            model: controller.rows
            // Only the rows on screen (and a screen's worth around them) exist.
            cacheBuffer: 600
            bottomMargin: page.margin
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Confirmed visits of " + controller.monthTitle
            // The keyboard starts on the first card of a list.
            onCountChanged: currentIndex = controller.rows.bookingRowNear(currentIndex)
            Connections {
                target: controller
                function onStateChanged() {
                    if (!controller.loading)
                        timeline.currentIndex = controller.rows.bookingRowNear(timeline.currentIndex)
                }
            }

            // Arrows move from card to card (the day rows are passed over).
            function step(by) {
                const next = controller.rows.bookingRowFrom(currentIndex, by)
                if (next >= 0) {
                    currentIndex = next
                    positionViewAtIndex(next, ListView.Contain)
                }
            }
            Keys.onUpPressed: step(-1)
            Keys.onDownPressed: step(1)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Home) {
                    currentIndex = controller.rows.bookingRowFrom(-1, 1)
                    positionViewAtBeginning()
                    event.accepted = true
                } else if (event.key === Qt.Key_End) {
                    currentIndex = controller.rows.bookingRowFrom(count, -1)
                    positionViewAtEnd()
                    event.accepted = true
                }
            }

            // Pull down past the top and let go: the month loads again.
            onDragEnded: if (verticalOvershoot < -72) controller.retry()

            delegate: FocusScope {
                id: row
                required property int index
                required property string kind
                required property bool today
                required property bool firstDay
                required property bool lastDay
                required property string weekday
                required property string dayNumber
                required property string monthYear
                required property string countText
                required property string bookingId
                required property string startTime
                required property string duration
                required property string company
                required property string visitLabel
                required property int visitTone
                required property string attendees
                required property bool lastOfDay
                required property string accessibleName
                readonly property bool isDay: kind === "day"
                readonly property real gutter: page.narrow ? 56 : 72

                width: ListView.view.width
                height: isDay ? 64 : card.implicitHeight

                // The timeline's connector, beside the pill and down its cards.
                Rectangle {
                    x: row.gutter / 2 - 1
                    width: 2
                    height: row.isDay ? 12 : row.height
                    color: Theme.current.divider
                    visible: row.isDay ? !row.firstDay : !row.lastDay
                }
                Rectangle {
                    x: row.gutter / 2 - 1
                    y: 40
                    width: 2
                    height: Math.max(0, row.height - 40)
                    color: Theme.current.divider
                    visible: row.isDay && !row.lastDay
                }

                // --- a day: the weekday pill, its date and event count -------
                Rectangle {
                    objectName: "agendaPill"
                    visible: row.isDay
                    x: (row.gutter - width) / 2
                    y: 12
                    width: page.narrow ? 46 : 52
                    height: 28
                    radius: 14
                    color: row.today ? Theme.current.todayPill : Theme.current.dayPill
                    Text {
                        anchors.centerIn: parent
                        text: row.weekday
                        color: Theme.current.onDayPill
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
                RowLayout {
                    objectName: "agendaDay"
                    visible: row.isDay
                    x: row.gutter
                    y: 6
                    width: row.width - row.gutter
                    spacing: 12
                    Accessible.role: Accessible.Heading
                    Accessible.name: row.accessibleName
                    Text {
                        text: row.dayNumber
                        color: Theme.current.onSurface
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 30
                        font.bold: true
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: row.monthYear
                            color: Theme.current.mutedForeground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 13
                        }
                        Label {
                            objectName: "agendaDayCount"
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 2
                            bottomPadding: 2
                            text: row.countText
                            color: Theme.current.foreground
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            background: Rectangle {
                                radius: 10
                                color: Theme.current.muted
                            }
                        }
                    }
                }

                // --- a booking: its card --------------------------------------
                AbstractButton {
                    id: card
                    objectName: "agendaCard"
                    readonly property color chipColor: row.visitTone === 2 ? Theme.current.visitExchange
                                                     : row.visitTone === 1 ? Theme.current.visitFullday
                                                     : Theme.current.visitTour
                    // The booking this card opens.
                    readonly property string bookingId: row.bookingId
                    visible: !row.isDay
                    enabled: !row.isDay
                    x: row.gutter
                    width: row.width - row.gutter
                    implicitHeight: frame.height + (row.lastOfDay ? 24 : 10)
                    focus: !row.isDay
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: row.accessibleName
                    onClicked: controller.openBooking(row.bookingId)
                    Keys.onReturnPressed: controller.openBooking(row.bookingId)
                    Keys.onEnterPressed: controller.openBooking(row.bookingId)
                    onActiveFocusChanged: if (activeFocus) row.ListView.view.currentIndex = row.index

                    background: null
                    Rectangle {
                        id: frame
                        width: card.width
                        height: content.implicitHeight + 24
                        radius: 12
                        color: card.hovered ? Theme.current.hoverSubtle : Theme.current.cardColor
                        border.width: card.activeFocus ? 2 : 1
                        border.color: card.activeFocus ? Theme.current.borderStrong : Theme.current.border

                        ColumnLayout {
                            id: content
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 12
                            spacing: 6

                            RowLayout {
                                spacing: 6
                                Text {
                                    text: "schedule"
                                    font.family: "Material Icons"
                                    font.pixelSize: 16
                                    color: Theme.current.mutedForeground
                                }
                                Text {
                                    text: row.startTime
                                    color: Theme.current.foreground
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                }
                                Label {
                                    leftPadding: 6
                                    rightPadding: 6
                                    topPadding: 1
                                    bottomPadding: 1
                                    text: row.duration
                                    color: Theme.current.textSecondary
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    background: Rectangle {
                                        radius: 6
                                        color: Theme.current.muted
                                    }
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.company
                                color: Theme.current.onSurface
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 15
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Label {
                                    objectName: "agendaVisitChip"
                                    leftPadding: 8
                                    rightPadding: 8
                                    topPadding: 3
                                    bottomPadding: 3
                                    text: row.visitLabel
                                    color: card.chipColor
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    background: Rectangle {
                                        radius: 10
                                        color: Theme.withAlpha(card.chipColor, 0.15)
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: "people"
                                    font.family: "Material Icons"
                                    font.pixelSize: 16
                                    color: Theme.current.mutedForeground
                                }
                                Text {
                                    text: row.attendees
                                    color: Theme.current.textSecondary
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }
        }

        // The pull-to-refresh hint above the list's first row.
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            visible: timeline.visible && timeline.verticalOvershoot < -24
            text: timeline.verticalOvershoot < -72 ? "Release to refresh" : "Pull to refresh"
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 12
        }
    }
}
