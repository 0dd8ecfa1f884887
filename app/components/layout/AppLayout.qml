pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbrel.App

// The frame around every signed-in page: the header (logo, bell, theme switch,
// user chip), the role menu (a sidebar from 768 wide, a bottom bar below) and
// the content area, whose pages change with a short slide and fade.
Rectangle {
    id: layout
    objectName: "appLayout"
    color: Theme.current.appBarBackground

    readonly property bool wide: width >= 768
    readonly property color lineColor: Theme.current.divider
    readonly property color greyText: Theme.current.textSecondary
    readonly property color fullText: Theme.current.appBarForeground
    // The layout's page stack: the path and page it shows.
    property string shownPath: ""
    property string shownPage: ""
    // How long a page change takes; tests make it instant or slow.
    property int pageTransitionMs: 220

    AppLayoutController {
        id: controller
    }

    // --- header ---------------------------------------------------------------------------
    Rectangle {
        id: header
        objectName: "layoutHeader"
        visible: controller.signedIn
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64
        color: layout.color

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: layout.lineColor
        }

        RowLayout {
            anchors { fill: parent; leftMargin: 20; rightMargin: 16; bottomMargin: 1 }
            spacing: 8

            Image {
                objectName: "headerLogo"
                source: AppAssets.url(ThemeProvider.isDark ? "logos/quorin-scheduler-logo-w.svg"
                                                           : "logos/quorin-scheduler-logo-b.svg")
                sourceSize.height: 16
                Layout.preferredHeight: 16
                fillMode: Image.PreserveAspectFit
            }

            Item { Layout.fillWidth: true }

            // The notification bell's place.
            Item {
                id: bellSlot
                objectName: "bellSlot"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40

                NotificationBell {
                    anchors.fill: parent
                }
            }

            AbstractButton {
                id: themeSwitch
                objectName: "themeSwitch"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Accessible.name: Theme.current.isDark ? qsTr("Light theme") : qsTr("Dark theme")
                onClicked: ThemeProvider.toggleTheme()
                background: Rectangle {
                    radius: 20
                    color: themeSwitch.hovered ? Theme.current.hover : "transparent"
                }
                contentItem: Text {
                    objectName: "themeSwitchSymbol"
                    // A sun in the dark theme, a moon in the light one; follows the mode at once.
                    text: ThemeProvider.isDark ? "light_mode" : "dark_mode"
                    font.family: "Material Icons"
                    font.pixelSize: 22
                    color: layout.fullText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            AbstractButton {
                id: userChip
                objectName: "userChip"
                Layout.preferredHeight: 48
                Accessible.name: qsTr("Profile")
                onClicked: profileDrawer.open()
                background: Rectangle {
                    radius: 24
                    color: userChip.hovered ? Theme.current.hover : "transparent"
                }
                leftPadding: 6
                rightPadding: 6
                contentItem: Row {
                        objectName: "chipRow"
                        spacing: 10

                        RoundAvatar {
                            objectName: "headerAvatar"
                            width: 36
                            height: 36
                            anchors.verticalCenter: parent.verticalCenter
                            source: controller.avatarSource
                            initial: controller.avatarInitial
                            backdrop: userChip.hovered ? Theme.current.hover : layout.color
                        }
                        Column {
                            visible: layout.wide
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                objectName: "userChipName"
                                text: controller.displayName
                                color: layout.fullText
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            Text {
                                objectName: "userChipRole"
                                text: controller.roleLabel
                                color: layout.greyText
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 12
                            }
                        }
                        Text {
                            visible: layout.wide
                            anchors.verticalCenter: parent.verticalCenter
                            text: "keyboard_arrow_down"
                            font.family: "Material Icons"
                            font.pixelSize: 18
                            color: layout.greyText
                        }
                    }
            }
        }
    }

    // --- sidebar (wide windows) ---------------------------------------------------------
    Rectangle {
        id: sidebar
        objectName: "sidebar"
        visible: controller.signedIn && layout.wide
        anchors { top: header.bottom; bottom: parent.bottom; left: parent.left }
        width: controller.sidebarCollapsed ? 64 : 205
        color: layout.color
        clip: true

        Behavior on width {
            NumberAnimation {
                duration: 350
                // The emphasized ease-in-out curve, as two cubic segments.
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.05, 0, 0.133333, 0.06, 0.166666, 0.4,
                                     0.208333, 0.82, 0.25, 1, 1, 1]
            }
        }

        Rectangle {
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            width: 1
            color: layout.lineColor
        }

        ListView {
            id: sideMenu
            objectName: "sideMenu"
            anchors { top: parent.top; left: parent.left; right: parent.right; bottom: collapseArea.top
                      topMargin: 16; leftMargin: 10; rightMargin: 11; bottomMargin: 8 }
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: controller.menu
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: AbstractButton {
                id: sideItem
                required property var modelData
                required property int index
                readonly property bool active: sideItem.index === controller.activeIndex
                objectName: "sideItem_" + modelData.path
                width: ListView.view.width
                height: 44
                hoverEnabled: true
                Accessible.name: modelData.label
                onClicked: controller.open(sideItem.index)

                ToolTip.visible: controller.sidebarCollapsed && sideItem.hovered
                ToolTip.delay: 600
                ToolTip.text: modelData.label

                background: Rectangle {
                    radius: 12
                    color: sideItem.active ? Theme.current.appBarForeground
                                           : sideItem.hovered ? Theme.current.hover
                                                              : "transparent"
                }
                leftPadding: 12
                rightPadding: 8
                contentItem: Row {
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sideItem.modelData.icon
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        color: sideItem.active ? Theme.current.appBarBackground : layout.greyText
                    }
                    Text {
                        objectName: "sideLabel"
                        visible: sideItem.width >= 90
                        width: Math.max(0, sideItem.availableWidth - 32)
                        anchors.verticalCenter: parent.verticalCenter
                        text: sideItem.modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 14
                        font.weight: sideItem.active ? Font.DemiBold : Font.Medium
                        color: sideItem.active ? Theme.current.appBarBackground : layout.greyText
                    }
                }
            }
        }

        Item {
            id: collapseArea
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 61

            Rectangle {
                anchors { top: parent.top; left: parent.left; right: parent.right; rightMargin: 1 }
                height: 1
                color: layout.lineColor
            }
            AbstractButton {
                id: collapseSwitch
                objectName: "collapseSwitch"
                anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                width: 44
                height: 44
                Accessible.name: controller.sidebarCollapsed ? qsTr("Expand menu") : qsTr("Collapse menu")
                onClicked: controller.toggleSidebar()
                background: Rectangle {
                    radius: 12
                    color: collapseSwitch.hovered ? Theme.current.hover : "transparent"
                }
                contentItem: Text {
                    objectName: "collapseSymbol"
                    text: controller.sidebarCollapsed ? "chevron_right" : "chevron_left"
                    font.family: "Material Icons"
                    font.pixelSize: 22
                    color: layout.greyText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    // --- content --------------------------------------------------------------------------
    StackView {
        id: content
        objectName: "layoutStack"
        visible: controller.signedIn
        anchors {
            top: header.bottom
            left: sidebar.visible ? sidebar.right : parent.left
            right: parent.right
            bottom: bottomBar.visible ? bottomBar.top : parent.bottom
        }
        clip: true

        // New page: from 3 % of the width to the right, fading in, ease-in-out cubic.
        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: content.width * 0.03; to: 0; duration: layout.pageTransitionMs; easing.type: Easing.InOutCubic }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: layout.pageTransitionMs; easing.type: Easing.InOutCubic }
            }
        }
        replaceExit: Transition {
            PauseAnimation { duration: layout.pageTransitionMs }
        }
        // The transition is over: the page is in place.
        onBusyChanged: if (!busy) layout.announcePlaced()
    }

    // --- bottom bar (narrow windows) ----------------------------------------------------
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        visible: controller.signedIn && !layout.wide
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 80
        color: layout.color

        Rectangle {
            anchors { top: parent.top; left: parent.left; right: parent.right }
            height: 1
            color: layout.lineColor
        }

        Row {
            anchors.fill: parent
            anchors.topMargin: 1
            Repeater {
                model: controller.menu
                delegate: AbstractButton {
                    id: barItem
                    required property var modelData
                    required property int index
                    readonly property bool active: barItem.index === controller.activeIndex
                    objectName: "barItem_" + modelData.path
                    width: bottomBar.width / Math.max(1, controller.menu.length)
                    height: bottomBar.height - 1
                    Accessible.name: modelData.label
                    onClicked: controller.open(barItem.index)
                    background: Item {}
                    contentItem: Column {
                        spacing: 4
                        topPadding: (barItem.height - 24 - 4 - 14) / 2
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: barItem.modelData.icon
                            font.family: "Material Icons"
                            font.pixelSize: 24
                            color: barItem.active ? layout.fullText : layout.greyText
                        }
                        Text {
                            objectName: "barLabel"
                            width: barItem.width - 4
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: barItem.modelData.label
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 10
                            font.weight: barItem.active ? Font.DemiBold : Font.Medium
                            color: barItem.active ? layout.fullText : layout.greyText
                        }
                    }
                }
            }
        }
    }

    ProfileDrawer {
        id: profileDrawer
    }

    // --- the current page -----------------------------------------------------------------
    function pageProperties() {
        const props = { routeParams: AppRouter.params }
        if (AppRouter.pageName === "DrawerRouteScreen") {
            props.drawerType = AppRouter.drawerType
            props.drawerArguments = AppRouter.drawerArguments
            props.basePath = AppRouter.basePath
        }
        return props
    }

    function showCurrentPage(animated) {
        if (!AppRouter.inLayout || AppRouter.errorText !== "")
            return
        if (AppRouter.path === shownPath && AppRouter.pageName === shownPage) {
            // Same page, other query: the page keeps its state and takes the new parameters.
            if (content.currentItem)
                content.currentItem.routeParams = AppRouter.params
            return
        }
        content.replace(null, AppRouter.pageUrl, pageProperties(),
                        animated ? StackView.ReplaceTransition : StackView.Immediate)
        // Set once the stack has let go of the page before: finishing that
        // page's transition early announces that page, not this one.
        shownPath = AppRouter.path
        shownPage = AppRouter.pageName
        announcePlaced()
    }

    // Tells whoever waits for a page (a drawer route's sheet) that it is in
    // place: once no transition runs.
    function announcePlaced() {
        if (!content.busy)
            NavigationService.announcePlaced(shownPath)
    }

    Connections {
        target: AppRouter
        function onLocationChanged() { layout.showCurrentPage(true) }
    }

    Component.onCompleted: showCurrentPage(false)
}
