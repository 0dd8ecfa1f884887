import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The confirmation of a decision on a booking: its title and text, a
// three-line field that starts empty, "Cancel" and the decision's button in
// its colour. The decision's button asks the controller, which keeps the
// dialog open while a required reason is missing.
//   BookingDecisionDialog { controller: controller }  …  dialog.ask("reject")
Dialog {
    id: dialog
    objectName: "bookingDecisionDialog"

    required property BookingDetailsController controller
    property string actionKey
    property var spec: ({})
    // Where the keyboard goes back to when the dialog closes.
    property Item returnFocusTo: null

    function ask(key) {
        actionKey = key
        spec = controller.dialog(key)
        field.text = ""
        open()
    }
    function confirm() {
        if (controller.confirm(actionKey, field.text))
            close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 48 : 460)
    modal: true
    title: spec.title || ""
    padding: 24
    topPadding: 12

    onOpened: field.forceActiveFocus()
    onClosed: if (returnFocusTo && returnFocusTo.visible) returnFocusTo.forceActiveFocus()

    readonly property color toneColor: spec.tone === "danger" ? Theme.current.danger : Theme.current.brand

    background: Rectangle {
        radius: 16
        // White in the light theme, the dark sheet colour in the dark one.
        color: Theme.current.cardColor
        border.width: 1
        border.color: Theme.current.border
    }
    header: Text {
        objectName: "decisionDialogTitle"
        padding: 24
        bottomPadding: 0
        text: dialog.title
        color: Theme.current.onSurface
        font.family: Theme.current.textFontFamily
        font.pixelSize: 18
        font.bold: true
    }

    Column {
        width: dialog.availableWidth
        spacing: 12

        Text {
            objectName: "decisionDialogText"
            width: parent.width
            text: dialog.spec.text || ""
            wrapMode: Text.Wrap
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        FieldLabel {
            text: dialog.spec.fieldLabel || ""
        }
        // Enter confirms; Shift+Enter starts a new line.
        AreaField {
            id: field
            objectName: "decisionReasonField"
            width: parent.width
            lines: 3
            placeholderText: dialog.spec.hint || ""
            Accessible.name: dialog.spec.fieldLabel || ""
            Keys.onReturnPressed: event => {
                if (event.modifiers & Qt.ShiftModifier)
                    event.accepted = false
                else
                    dialog.confirm()
            }
            Keys.onEnterPressed: event => {
                if (event.modifiers & Qt.ShiftModifier)
                    event.accepted = false
                else
                    dialog.confirm()
            }
        }
    }

    footer: Item {
        implicitHeight: 76

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            TextButton {
                objectName: "decisionDialogCancel"
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                onClicked: dialog.close()
            }
            ActionButton {
                objectName: "decisionDialogConfirm"
                width: 160
                text: dialog.spec.confirm || ""
                fillColor: dialog.toneColor
                foreground: dialog.spec.tone === "danger" ? Theme.current.onDanger : Theme.current.onAccent
                onClicked: dialog.confirm()
            }
        }
    }
}
