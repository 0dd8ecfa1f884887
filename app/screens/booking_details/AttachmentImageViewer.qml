import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The image attachments of a booking over the whole window, one at a time:
// arrows (and Left/Right) step through them, Escape or the close button
// closes.
//   AttachmentImageViewer { id: viewer }  …  viewer.show(urls, 2)
Popup {
    id: viewer
    objectName: "attachmentImageViewer"

    property var urls: []
    property int current: 0
    property Item returnFocusTo: null

    function show(list, start) {
        urls = list
        current = start >= 0 && start < list.length ? start : 0
        open()
    }
    function step(by) {
        current = Math.max(0, Math.min(urls.length - 1, current + by))
    }

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onOpened: frame.forceActiveFocus()
    onClosed: if (returnFocusTo && returnFocusTo.visible) returnFocusTo.forceActiveFocus()

    background: Rectangle { color: Theme.current.scrim }

    Item {
        id: frame
        anchors.fill: parent
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: "Image " + (viewer.current + 1) + " of " + viewer.urls.length
        Keys.onLeftPressed: viewer.step(-1)
        Keys.onRightPressed: viewer.step(1)

        Image {
            id: picture
            objectName: "viewerImage"
            anchors.fill: parent
            anchors.margins: 64
            source: viewer.urls.length > 0 ? viewer.urls[viewer.current] : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        BusyIndicator {
            anchors.centerIn: parent
            running: picture.status === Image.Loading
            visible: running
        }
        Text {
            anchors.centerIn: parent
            visible: picture.status === Image.Error
            text: "broken_image"
            font.family: "Material Icons"
            font.pixelSize: 64
            color: Theme.current.onPhoto
        }

        IconButton {
            objectName: "viewerCloseButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            symbol: "close"
            tip: "Close"
            symbolColor: Theme.current.onPhoto
            onClicked: viewer.close()
        }
        IconButton {
            objectName: "viewerPreviousButton"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: viewer.urls.length > 1
            enabled: viewer.current > 0
            symbol: "chevron_left"
            tip: "Previous image"
            symbolColor: Theme.current.onPhoto
            onClicked: viewer.step(-1)
        }
        IconButton {
            objectName: "viewerNextButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: viewer.urls.length > 1
            enabled: viewer.current < viewer.urls.length - 1
            symbol: "chevron_right"
            tip: "Next image"
            symbolColor: Theme.current.onPhoto
            onClicked: viewer.step(1)
        }
        Text {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            visible: viewer.urls.length > 1
            text: (viewer.current + 1) + " / " + viewer.urls.length
            color: Theme.current.onPhoto
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }
}
