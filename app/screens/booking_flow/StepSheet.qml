import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// One step of the booking wizard: a draggable sheet over the whole window
// (75 % of its height, 50 % to 90 % by dragging) with a header (a back arrow
// or a close cross, the title and subtitle, an optional lightning button),
// a scrolling body and a full-width footer button.
//   StepSheet { title: "Select Visit Type"; showBack: true; footerText: "Next"
//               onBackClicked: ...; onFooterClicked: ...; onDismissed: flow.dismiss()
//               Column { ... } }
Item {
    id: step

    property string title
    property string subtitle
    // Shown under the subtitle (the period picker's day).
    property string caption
    property bool showBack: false
    property bool showQuickFill: false
    property string footerText
    property bool footerEnabled: true
    property bool footerVisible: footerText !== ""
    property bool footerBusy: false
    readonly property bool isOpen: popup.opened
    readonly property alias scroller: scroller
    default property alias content: body.data

    signal backClicked()
    signal closeClicked()
    signal quickFillClicked()
    signal footerClicked()
    // Taken away by the user: dragged down, a tap outside, Escape.
    signal dismissed()
    // Gone from the screen.
    signal closed()

    function open() {
        if (popup.visible && !sheet.closing)
            return
        popup.open()
        sheet.fraction = 0
        sheet.open()
        scroller.contentY = 0
    }
    function close() {
        if (popup.visible)
            sheet.close()
    }

    Popup {
        id: popup
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: false
        dim: false
        closePolicy: Popup.NoAutoClose
        background: null

        BottomSheet {
            id: sheet
            anchors.fill: parent
            openFraction: 0.75
            minFraction: 0.5
            maxFraction: 0.9
            objectName: step.objectName + "Sheet"
            scrollTarget: scroller
            Accessible.name: step.title
            onDismissedByUser: step.dismissed()
            onClosed: {
                popup.close()
                step.closed()
            }

            Item {
                id: header
                objectName: "stepHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                height: titles.implicitHeight + 20

                IconButton {
                    id: leading
                    objectName: step.objectName + (step.showBack ? "Back" : "Close")
                    x: 8
                    y: 6
                    symbol: step.showBack ? "arrow_back" : "close"
                    tip: step.showBack ? "Back" : "Close"
                    onClicked: step.showBack ? step.backClicked() : step.closeClicked()
                }

                Column {
                    id: titles
                    anchors.left: leading.right
                    anchors.leftMargin: 8
                    anchors.right: quickFill.visible ? quickFill.left : parent.right
                    anchors.rightMargin: 12
                    y: 8
                    spacing: 2

                    Text {
                        objectName: "stepTitle"
                        width: parent.width
                        text: step.title
                        color: Theme.current.onSurface
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "stepSubtitle"
                        width: parent.width
                        visible: text !== ""
                        text: step.subtitle
                        color: Theme.current.mutedForeground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "stepCaption"
                        width: parent.width
                        visible: text !== ""
                        text: step.caption
                        color: Theme.current.foreground
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                }

                IconButton {
                    id: quickFill
                    objectName: step.objectName + "QuickFill"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    y: 6
                    visible: step.showQuickFill
                    symbol: "bolt"
                    tip: "Quick fill"
                    symbolColor: Theme.current.brand
                    onClicked: step.quickFillClicked()
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.current.separator
                }
            }

            Flickable {
                id: scroller
                objectName: step.objectName + "Scroller"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: footer.visible ? footer.top : parent.bottom
                contentWidth: width
                contentHeight: body.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: body
                    x: 16
                    y: 16
                    width: scroller.width - 32
                    spacing: 12
                }
            }

            Rectangle {
                id: footer
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: step.footerVisible ? 68 : 0
                visible: step.footerVisible
                color: sheet.cardColor

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: 1
                    color: Theme.current.separator
                }
                PrimaryButton {
                    objectName: step.objectName + "Footer"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: step.footerText
                    enabled: step.footerEnabled && !step.footerBusy
                    busy: step.footerBusy
                    onClicked: step.footerClicked()
                }
            }
        }
    }
}
