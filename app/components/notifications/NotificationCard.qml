import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Nimbrel.App

// One notification in the sheet's list: the type's symbol on a tile of its
// colour, the title (bold with a blue dot while unread), the message and the
// relative time; the frame is thicker while unread. A tap marks it read. A
// swipe to the left uncovers a red bin; let go past 40 % of the width, the
// card is deleted (it slides back when the server refuses).
Item {
    id: card
    objectName: "notificationCard"

    required property int index
    required property string notificationId
    required property string title
    required property string message
    required property bool isRead
    required property string iconName
    required property color typeColor
    required property string timeText

    // The list's owner, through the list model.
    readonly property NotificationsDrawerController controller: ListView.view && ListView.view.model
                                                                ? ListView.view.model.controller : null
    readonly property bool dark: Theme.current.isDark
    readonly property color frameColor: Theme.current.divider
    // How far the card has been swiped, 0 (in place) to 1 (gone).
    readonly property real swipeProgress: width > 0 ? Math.min(1, -face.x / width) : 0

    implicitHeight: face.implicitHeight
    Accessible.name: title

    // Slides the card back, or out and deletes it, by where it was let go.
    function settle() {
        if (swipeProgress > 0.4) {
            face.x = -width
            if (controller)
                controller.deleteNotification(notificationId)
        } else {
            face.x = 0
        }
    }

    Connections {
        target: card.controller
        function onDeleteFailed(id) {
            if (id === card.notificationId)
                face.x = 0
        }
    }

    Rectangle {
        objectName: "notificationDeleteBackground"
        anchors.fill: parent
        radius: 12
        color: Theme.current.danger
        visible: face.x < 0
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "delete"
            font.family: "Material Icons"
            font.pixelSize: 24
            color: Theme.current.onDanger
        }
    }

    ItemDelegate {
        id: face
        objectName: "notificationCardFace"
        width: card.width
        height: card.height
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        onClicked: if (card.controller) card.controller._handleNotificationTap(card.notificationId)

        Behavior on x {
            enabled: !swipe.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        DragHandler {
            id: swipe
            target: face
            yAxis.enabled: false
            xAxis.minimum: -card.width
            xAxis.maximum: 0
            onActiveChanged: if (!active) card.settle()
        }

        background: Rectangle {
            objectName: "notificationCardFrame"
            radius: 12
            color: Theme.current.cardColor
            border.width: card.isRead ? 1 : 2
            border.color: card.isRead ? card.frameColor : Theme.current.infoBorder
        }

        contentItem: RowLayout {
            spacing: 12

            Rectangle {
                objectName: "notificationIconTile"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 10
                color: Theme.withAlpha(card.typeColor, 0.1)
                Text {
                    anchors.centerIn: parent
                    text: card.iconName
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: card.typeColor
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "notificationTitle"
                        Layout.fillWidth: true
                        text: card.title
                        elide: Text.ElideRight
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 15
                        font.weight: card.isRead ? Font.Medium : Font.Bold
                        color: Theme.current.onSurface
                    }
                    Rectangle {
                        objectName: "notificationUnreadDot"
                        visible: !card.isRead
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Theme.current.info
                    }
                }
                Text {
                    objectName: "notificationMessage"
                    Layout.fillWidth: true
                    text: card.message
                    wrapMode: Text.Wrap
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 13
                    color: Theme.current.bodyText
                }
                Text {
                    objectName: "notificationTime"
                    text: card.timeText
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 11
                    color: Theme.current.textFaint
                }
            }
        }
    }
}
