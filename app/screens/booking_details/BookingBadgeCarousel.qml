pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// "Access Badges": one printable badge a holder, a page each. With more than
// one holder, arrows (each off at its end) and page dots; swiping pages too.
// Left and Right page from the keyboard.
Rectangle {
    id: carousel
    objectName: "badgeCarousel"

    required property BookingDetailsController controller
    // Off: no badge is made (a card of the list that shows something else).
    property bool active: true
    readonly property var holders: active ? controller.badgeHolders : []
    readonly property int count: holders.length
    readonly property int page: controller.badgePage

    function goTo(target) {
        const next = Math.max(0, Math.min(count - 1, target))
        if (next === controller.badgePage && !pageMotion.running)
            return
        controller.badgePage = next
        pageMotion.stop()
        pageMotion.from = pages.contentX
        pageMotion.to = next * pages.width
        pageMotion.start()
    }

    visible: count > 0
    implicitHeight: visible ? column.implicitHeight + 32 : 0
    radius: 12
    color: Theme.current.muted
    Accessible.role: Accessible.Grouping
    Accessible.name: "Access Badges"

    Keys.onLeftPressed: goTo(page - 1)
    Keys.onRightPressed: goTo(page + 1)

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(titles.implicitHeight, previousButton.height)

            Column {
                id: titles
                anchors.left: parent.left
                anchors.right: arrows.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "badgeCarouselTitle"
                    text: "Access Badges"
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "badgeCarouselSubtitle"
                    width: parent.width
                    text: carousel.controller.badgeSubtitle
                    elide: Text.ElideRight
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                }
            }

            Row {
                id: arrows
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: carousel.count > 1
                spacing: 4
                IconButton {
                    id: previousButton
                    objectName: "previousBadgeButton"
                    symbol: "chevron_left"
                    tip: "Previous badge"
                    enabled: carousel.page > 0
                    onClicked: carousel.goTo(carousel.page - 1)
                }
                IconButton {
                    objectName: "nextBadgeButton"
                    symbol: "chevron_right"
                    tip: "Next badge"
                    enabled: carousel.page < carousel.count - 1
                    onClicked: carousel.goTo(carousel.page + 1)
                }
            }
        }

        ListView {
            id: pages
            objectName: "badgePages"
            width: parent.width
            height: 462 + 72
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: carousel.count > 1
            model: carousel.holders
            // Only the page in view and its neighbours are made.
            cacheBuffer: Math.max(0, width)

            onMovementEnded: carousel.controller.badgePage = Math.round(contentX / Math.max(1, width))
            onWidthChanged: if (!pageMotion.running) contentX = carousel.page * width

            NumberAnimation {
                id: pageMotion
                target: pages
                property: "contentX"
                duration: 300
                easing.type: Easing.InOutQuad
            }

            delegate: Item {
                id: badgePage
                objectName: "badgePage" + index
                required property int index
                required property var modelData
                width: pages.width
                height: pages.height

                AccessBadge {
                    objectName: "accessBadge" + badgePage.index
                    anchors.horizontalCenter: parent.horizontalCenter
                    // A narrow window shows the card smaller, never cut.
                    scale: Math.min(1, badgePage.width / implicitWidth)
                    transformOrigin: Item.Top
                    width: implicitWidth
                    height: implicitHeight
                    visitorName: badgePage.modelData.name
                    position: badgePage.modelData.position
                    personId: badgePage.modelData.personId
                    company: carousel.controller.booking.companyName
                    visitDate: carousel.controller.booking.date
                    startTime: carousel.controller.booking.startTime
                    duration: carousel.controller.booking.durationName
                    bookingId: carousel.controller.booking.id
                    dark: Theme.current.isDark
                    showActions: true
                }
            }
        }

        Row {
            objectName: "badgePageDots"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: carousel.count > 1
            spacing: 6
            Repeater {
                model: carousel.count
                delegate: Rectangle {
                    required property int index
                    objectName: "badgeDot" + index
                    width: index === carousel.page ? 22 : 8
                    height: 8
                    radius: 4
                    color: index === carousel.page ? Theme.current.accent : Theme.current.borderStrong
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
        }
    }
}
