import QtQuick
import QtQuick.Controls
import Nimbrel.App

// The two dialogs of a DocumentOpener: the progress dialog that cannot be
// dismissed while a document downloads, and the error dialog with "OK".
Item {
    id: dialogs
    objectName: "documentOpenerDialogs"

    required property DocumentOpener opener

    Popup {
        id: progress
        objectName: "documentProgressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: dialogs.opener.downloading
        padding: 24
        background: Rectangle {
            radius: 12
            color: Theme.current.surface
        }

        Row {
            spacing: 16
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                palette.dark: Theme.current.onSurface
                running: progress.visible
                width: 32
                height: 32
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: dialogs.opener.progressText
                color: Theme.current.onSurface
                font: Theme.current.bodyLarge
            }
        }
    }

    Dialog {
        id: error
        objectName: "documentErrorDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 48 : 420)
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: dialogs.opener.errorShown
        title: dialogs.opener.errorTitle
        padding: 24
        background: Rectangle {
            radius: 12
            color: Theme.current.surface
        }
        header: Text {
            padding: 24
            bottomPadding: 0
            text: error.title
            color: Theme.current.onSurface
            font: Theme.current.titleLarge
        }

        Text {
            objectName: "documentErrorMessage"
            width: error.availableWidth
            text: dialogs.opener.errorMessage
            wrapMode: Text.Wrap
            color: Theme.current.onSurface
            font: Theme.current.bodyMedium
        }

        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            background: null
            Button {
                objectName: "documentErrorOk"
                text: dialogs.opener.errorButtonText
                flat: true
                palette.windowText: Theme.current.onSurface
                palette.buttonText: Theme.current.onSurface
                font: Theme.current.labelLarge
                onClicked: dialogs.opener.dismissError()
            }
        }
    }
}
