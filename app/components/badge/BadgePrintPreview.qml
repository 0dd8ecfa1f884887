import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The print preview of an access badge: "Print Preview", "Review both sides
// before printing" and a close button; "FRONT" with the card, "BACK" with
// its back side (the body scrolls within 600 high); "Print now". It follows
// the application's theme. Escape or the close button closes it.
//   BadgePrintPreview { controller: badgeController; onPrintNow: … }
Dialog {
    id: preview
    objectName: "badgePrintPreview"

    property AccessBadgeController controller
    // "Print now" was chosen; the preview has closed.
    signal printNow()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(800, parent ? parent.width - 32 : 800)
    modal: true
    focus: true
    padding: 0
    title: "Print Preview"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        scroller.contentY = 0
        printButton.forceActiveFocus()
    }

    T.Overlay.modal: Rectangle {
        color: Theme.withAlpha(Theme.current.scrim, 0.54)
    }

    background: Rectangle {
        Accessible.role: Accessible.Dialog
        Accessible.name: preview.title
        radius: 16
        color: Theme.current.surface
        border.width: 1
        border.color: Theme.current.border
    }

    header: Item {
        implicitHeight: 76

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: closeButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                objectName: "badgePrintPreviewTitle"
                width: parent.width
                elide: Text.ElideRight
                text: preview.title
                color: Theme.current.onSurface
                font.family: Theme.current.textFontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: "Review both sides before printing"
                color: Theme.current.textSubtle
                font.family: Theme.current.textFontFamily
                font.pixelSize: 13
            }
        }
        IconButton {
            id: closeButton
            objectName: "badgePrintPreviewClose"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            symbol: "close"
            tip: "Close"
            onClicked: preview.close()
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.current.separator
        }
    }

    // The body scrolls within 600 high, and within the window.
    Flickable {
        id: scroller
        objectName: "badgePrintPreviewBody"
        width: preview.availableWidth
        implicitHeight: Math.min(600, sides.implicitHeight,
                                 preview.parent ? preview.parent.height - 32 - preview.implicitHeaderHeight
                                                  - preview.implicitFooterHeight : 600)
        height: implicitHeight
        contentWidth: width
        contentHeight: sides.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sides
            width: scroller.width
            topPadding: 20
            bottomPadding: 20
            spacing: 10

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: front.width
                text: "FRONT"
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1.5
            }
            AccessBadgeFront {
                id: front
                objectName: "badgePreviewFront"
                anchors.horizontalCenter: parent.horizontalCenter
                controller: preview.controller
                dark: Theme.current.isDark
            }
            Item {
                width: 1
                height: 10
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: front.width
                text: "BACK"
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1.5
            }
            AccessBadgeBack {
                objectName: "badgePreviewBack"
                anchors.horizontalCenter: parent.horizontalCenter
                controller: preview.controller
                dark: Theme.current.isDark
            }
        }
    }

    footer: Item {
        implicitHeight: 44 + 40

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.current.separator
        }
        ActionButton {
            id: printButton
            objectName: "badgePrintNowButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Print now"
            symbol: "print"
            onClicked: {
                preview.close()
                preview.printNow()
            }
        }
    }
}
