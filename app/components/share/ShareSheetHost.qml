pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The client's own share sheet, over the pages and the routed sheets: for
// systems whose sharing facility has no share UI, each request to share
// shows here with its text, "Email" and "Copy". Escape, a tap outside or a
// drag down dismisses it; the keyboard goes back to whoever had it.
//   ShareSheetHost { anchors.fill: parent }
Item {
    id: host
    objectName: "shareSheetHost"

    // The sheet on screen, or null.
    property Item openSheet: null
    // Who had the keyboard when the sheet opened.
    property Item returnFocusTo: null

    function sync() {
        if (controller.open && !openSheet) {
            returnFocusTo = host.Window.activeFocusItem
            openSheet = sheetComponent.createObject(host)
        } else if (!controller.open && openSheet) {
            openSheet.close()
        }
    }

    ShareSheetController {
        id: controller
        objectName: "shareSheetController"
        onChanged: host.sync()
    }

    Component {
        id: sheetComponent

        BottomSheet {
            id: shareSheet
            objectName: "shareSheet"
            anchors.fill: parent
            Accessible.name: "Share"

            // As high as its content, within 90 % of the window; it follows
            // a change of the window's height.
            readonly property real wanted: Math.min(0.9, (body.implicitHeight + 44) / Math.max(1, host.height))
            openFraction: wanted
            minFraction: wanted
            maxFraction: wanted
            onWantedChanged: refit.restart()

            // Moves to the new height once the range has followed too (its
            // bindings may come after the change handler).
            Timer {
                id: refit
                interval: 0
                onTriggered: if (!shareSheet.closing) shareSheet.animateTo(shareSheet.wanted, 150)
            }

            onDismissedByUser: controller.dismiss()
            onClosed: {
                if (host.openSheet === shareSheet)
                    host.openSheet = null
                if (host.returnFocusTo)
                    host.returnFocusTo.forceActiveFocus()
                host.returnFocusTo = null
                destroy()
                // A request that came while this sheet was leaving.
                host.sync()
            }
            Component.onCompleted: {
                open()
                emailButton.forceActiveFocus()
            }

            Column {
                id: body
                width: parent.width
                spacing: 16

                SheetHeader {
                    width: parent.width
                    title: "Share"
                    onCloseClicked: controller.dismiss()
                }

                Rectangle {
                    objectName: "shareText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 32, 520)
                    height: preview.implicitHeight + 24
                    radius: 10
                    color: Theme.current.muted

                    Text {
                        id: preview
                        objectName: "shareTextPreview"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        wrapMode: Text.Wrap
                        maximumLineCount: 8
                        elide: Text.ElideRight
                        text: controller.text.trim()
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12

                    ActionButton {
                        id: emailButton
                        objectName: "shareEmailButton"
                        width: (Math.min(body.width - 32, 520) - 12) / 2
                        text: "Email"
                        symbol: "email"
                        onClicked: controller.email()
                    }
                    ActionButton {
                        objectName: "shareCopyButton"
                        width: (Math.min(body.width - 32, 520) - 12) / 2
                        text: "Copy"
                        symbol: "content_copy"
                        onClicked: controller.copy()
                    }
                }
            }
        }
    }
}
