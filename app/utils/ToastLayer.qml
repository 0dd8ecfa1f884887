pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The window's top layer of toasts. Every toast sits in the same place,
// 16 from the left and right edges and 16 below the top inset, the newest
// on top. The model holds the toasts, their colours, timers and motion.
// It sits in the window's content item above the popups' overlay (z 1000001,
// where the sheets, dialogs and popups live), so a toast is drawn over them
// and its close button takes the click:
//   ToastLayer { parent: root.Window.window.contentItem; anchors.fill: parent }
Item {
    id: toastLayer
    objectName: "toastLayer"
    z: 2000000

    // Space taken at the top of the window by anything that toasts must not cover.
    property real topInset: 0
    property var model: ToastNotification

    Repeater {
        model: toastLayer.model

        delegate: Item {
            id: toast
            objectName: "toast"

            required property int index
            required property int toastId
            required property string message
            required property string symbol
            required property color background
            required property color textColor
            required property color accent
            required property color borderColor
            required property color closeColor
            required property real toastOffset
            required property real toastScale
            required property real toastOpacity

            x: 16
            width: toastLayer.width - 32
            height: card.height
            y: toastLayer.topInset + 16 + toastOffset * height
            z: -index
            scale: toastScale
            opacity: toastOpacity

            Accessible.role: Accessible.AlertMessage
            Accessible.name: message

            // A soft shadow drawn without shader effects: black at 15 %, 8
            // below the card, blurred by stacking faint copies from 12 inside
            // to 12 outside its edge (half strength at the edge itself).
            Repeater {
                model: 8
                Rectangle {
                    required property int index
                    readonly property real spread: -12 + 24 * (index + 0.5) / 8
                    x: -spread
                    y: 8 - spread
                    width: card.width + 2 * spread
                    height: card.height + 2 * spread
                    radius: Math.max(0, 12 + spread)
                    color: Theme.withAlpha(Theme.current.shadow, 0.0201)
                }
            }

            Rectangle {
                id: card
                objectName: "toastCard"
                width: parent.width
                height: Math.max(messageText.implicitHeight, 24) + 28
                radius: 12
                color: toast.background
                border.width: 1.5
                border.color: toast.borderColor

                // The card takes the clicks that land on it: nothing beneath
                // it (the page, older toasts) reacts to them.
                MouseArea {
                    anchors.fill: parent
                }

                Text {
                    id: symbolText
                    objectName: "toastSymbol"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: toast.symbol
                    color: toast.accent
                    font.family: "Material Icons"
                    font.pixelSize: 22
                }

                Text {
                    id: messageText
                    objectName: "toastMessage"
                    anchors.left: symbolText.right
                    anchors.leftMargin: 12
                    anchors.right: closeButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    // The extra line height goes below each line; shift by half
                    // of it so the glyphs sit in the middle of the card.
                    anchors.verticalCenterOffset: font.pixelSize * (lineHeight - 1) / 2
                    text: toast.message
                    color: toast.textColor
                    wrapMode: Text.Wrap
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    lineHeight: 1.4
                    lineHeightMode: Text.ProportionalHeight
                }

                Item {
                    id: closeButton
                    objectName: "toastClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32

                    Accessible.role: Accessible.Button
                    Accessible.name: "Close"

                    Text {
                        anchors.centerIn: parent
                        text: "close"
                        color: toast.closeColor
                        font.family: "Material Icons"
                        font.pixelSize: 18
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: ToastNotification.close(toast.toastId)
                    }
                }
            }
        }
    }
}
