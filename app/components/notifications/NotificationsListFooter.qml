import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The end of the notifications list: a spinner while the next page loads,
// else "Load more" while more may come, else "No more notifications".
Item {
    id: footer
    objectName: "notificationsListFooter"

    property NotificationsDrawerController controller: null
    readonly property bool loadingMore: controller !== null && controller.loadingMore
    readonly property bool hasMore: controller !== null && controller.hasMore
    readonly property bool dark: Theme.current.isDark

    height: 64

    BusyIndicator {
        objectName: "loadMoreSpinner"
        Accessible.name: qsTr("Loading more notifications")
        anchors.centerIn: parent
        visible: footer.loadingMore
        running: visible
        width: 28
        height: 28
    }

    Button {
        id: loadMore
        objectName: "loadMoreButton"
        anchors.centerIn: parent
        visible: !footer.loadingMore && footer.hasMore
        text: "Load more"
        onClicked: if (footer.controller) footer.controller.loadMore()
        leftPadding: 16
        rightPadding: 16
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "expand_more"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: Theme.current.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: loadMore.text
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.current.primary
            }
        }
        background: Rectangle {
            implicitHeight: 40
            radius: 20
            color: loadMore.hovered ? Theme.current.hoverSubtle : "transparent"
            border.width: 1
            border.color: Theme.current.controlBorder
        }
    }

    Text {
        objectName: "noMoreText"
        anchors.centerIn: parent
        visible: !footer.loadingMore && !footer.hasMore
        text: "No more notifications"
        font.family: Theme.current.textFontFamily
        font.pixelSize: 13
        color: Theme.current.textSubtle
    }
}
