pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// The page behind /app/support/create: a new support ticket's title,
// description, category, priority and platform, up to six files in a grid
// (their upload progress, a failed file in red, remove and cancel), "Fill
// with mock data" and "Submit Ticket".
Item {
    id: page
    objectName: "createTicketScreen"
    Accessible.role: Accessible.Pane
    Accessible.name: "Create Support Ticket"

    property var routeParams: ({})
    readonly property alias controller: controller
    readonly property real columnWidth: Math.min(width - 32, 720)

    Keys.onEscapePressed: controller.close()

    CreateTicketController {
        id: controller
        objectName: "createTicketController"
    }

    AttachmentPickerDialog {
        id: attach
        onPicked: (path, name) => controller.addFiles([path])
    }

    AttachmentImageViewer {
        id: imageViewer
    }

    Dialog {
        id: fileInfo
        objectName: "pickedFileInfo"
        property string fileName
        property string extension
        property string sizeText
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: fileName
        padding: 20
        background: Rectangle {
            radius: 14
            color: Theme.current.cardColor
            border.width: 1
            border.color: Theme.current.border
        }
        header: Text {
            padding: 20
            bottomPadding: 0
            text: fileInfo.title
            elide: Text.ElideMiddle
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            text: "File type: " + fileInfo.extension + "\nSize: " + fileInfo.sizeText
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
        footer: Item {
            implicitHeight: 52
            TextButton {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Close"
                onClicked: fileInfo.close()
            }
        }
    }

    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        Accessible.role: Accessible.TitleBar
        Accessible.name: "Create Support Ticket"

        IconButton {
            id: backButton
            objectName: "createTicketBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow_back"
            tip: "Back"
            onClicked: controller.close()
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.right: mockButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Create Support Ticket"
            elide: Text.ElideRight
            color: Theme.current.foreground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
        }
        IconButton {
            id: mockButton
            objectName: "fillMockData"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "bolt"
            tip: "Fill with mock data"
            onClicked: controller.fillSample()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.current.separator
        }
    }

    Flickable {
        id: scroller
        objectName: "createTicketScroller"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: form.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: form
            x: (parent.width - width) / 2
            y: 20
            width: page.columnWidth
            spacing: 8

            FieldLabel { text: "Title" }
            FormField {
                id: titleField
                objectName: "ticketTitleField"
                placeholderText: "Brief summary of your issue"
                Accessible.name: "Title"
                text: controller.title
                onTextEdited: controller.title = text
            }
            FieldError {
                text: controller.titleError
                visible: text.length > 0
            }

            FieldLabel { text: "Description" }
            AreaField {
                objectName: "ticketDescriptionField"
                lines: 6
                placeholderText: "Detailed description of your issue"
                Accessible.name: "Description"
                text: controller.description
                onTextChanged: if (text !== controller.description) controller.description = text
            }
            FieldError {
                text: controller.descriptionError
                visible: text.length > 0
            }

            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 8
                    FieldLabel { text: "Category" }
                    SelectField {
                        objectName: "ticketCategoryField"
                        placeholderText: "Category"
                        options: controller.categoryOptions
                        value: controller.category
                        onActivatedValue: v => controller.category = v
                    }
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 8
                    FieldLabel { text: "Priority" }
                    SelectField {
                        objectName: "ticketPriorityField"
                        placeholderText: "Priority"
                        options: controller.priorityOptions
                        value: controller.priority
                        onActivatedValue: v => controller.priority = v
                    }
                }
            }

            FieldLabel { text: "Platform (Optional)" }
            SelectField {
                objectName: "ticketPlatformField"
                placeholderText: "Not specified"
                options: controller.platformOptions
                value: controller.platform
                onActivatedValue: v => controller.platform = v
            }

            FieldLabel { text: "Attachments (Optional)" }
            ActionButton {
                objectName: "addAttachmentsButton"
                width: parent.width
                outlined: true
                symbol: "attach_file"
                text: controller.addFilesLabel
                fillColor: Theme.current.foreground
                enabled: controller.canAddFiles
                onClicked: if (controller.mayPick()) attach.open()
            }

            Grid {
                id: grid
                objectName: "pickedFilesGrid"
                visible: controller.fileCount > 0
                width: parent.width
                columns: 3
                spacing: 8
                readonly property real tile: (width - 2 * spacing) / 3

                Repeater {
                    model: controller.files
                    delegate: Rectangle {
                        id: tile
                        required property int index
                        required property string name
                        required property string kind
                        required property string extension
                        required property url fileUrl
                        required property real size
                        required property real progress
                        required property bool uploading
                        required property bool uploaded
                        required property bool failed
                        objectName: "pickedFile" + index
                        width: grid.tile
                        height: grid.tile
                        radius: 10
                        clip: true
                        opacity: failed ? 0.5 : 1
                        color: Theme.current.muted
                        border.width: failed ? 2 : 1
                        border.color: failed ? Theme.current.danger : Theme.current.border
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: name + (uploading ? ", uploading " + Math.round(progress * 100) + "%" : failed ? ", upload failed" : "")
                        function preview() {
                            if (uploading || failed)
                                return
                            if (kind === "image")
                                imageViewer.show([fileUrl], 0)
                            else {
                                fileInfo.fileName = name
                                fileInfo.extension = extension
                                fileInfo.sizeText = size < 1024 ? size + " B"
                                    : size < 1048576 ? (size / 1024).toFixed(1) + " KB"
                                    : size < 1073741824 ? (size / 1048576).toFixed(1) + " MB"
                                    : (size / 1073741824).toFixed(1) + " GB"
                                fileInfo.open()
                            }
                        }
                        Keys.onReturnPressed: preview()
                        Keys.onSpacePressed: preview()
                        Keys.onDeletePressed: controller.removeFile(index)

                        Image {
                            anchors.fill: parent
                            visible: tile.kind === "image"
                            source: tile.kind === "image" ? tile.fileUrl : ""
                            sourceSize.width: 2 * grid.tile
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Column {
                            anchors.centerIn: parent
                            visible: tile.kind !== "image"
                            spacing: 4
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: ({ video: "videocam", audio: "audiotrack", pdf: "picture_as_pdf",
                                         document: "description", table: "table_chart", archive: "folder_zip",
                                         application: "apps", file: "insert_drive_file" })[tile.kind] || "insert_drive_file"
                                font.family: "Material Icons"
                                font.pixelSize: 36
                                color: Theme.current.mutedForeground
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.extension
                                color: Theme.current.mutedForeground
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: tile.kind === "video"
                            text: "play_circle"
                            font.family: "Material Icons"
                            font.pixelSize: 40
                            color: Theme.current.onPhoto
                        }

                        // Uploading: the progress over a dark veil, and a way to stop it.
                        Rectangle {
                            objectName: "pickedFileProgress"
                            anchors.fill: parent
                            visible: tile.uploading
                            color: Theme.current.scrim
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                ProgressCircle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 32
                                    height: 32
                                    color: Theme.current.onPhoto
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: Math.round(tile.progress * 100) + "%"
                                    color: Theme.current.onPhoto
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 13
                                    font.bold: true
                                }
                            }
                            IconButton {
                                objectName: "cancelUpload" + tile.index
                                anchors.right: parent.right
                                anchors.top: parent.top
                                width: 32
                                height: 32
                                symbol: "close"
                                tip: "Cancel upload"
                                symbolColor: Theme.current.onPhoto
                                onClicked: controller.cancelUpload(tile.index)
                            }
                        }
                        Rectangle {
                            objectName: "pickedFileFailed"
                            anchors.fill: parent
                            visible: tile.failed
                            color: Theme.withAlpha(Theme.current.danger, 0.35)
                            Column {
                                anchors.centerIn: parent
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: "error"
                                    font.family: "Material Icons"
                                    font.pixelSize: 28
                                    color: Theme.current.onDanger
                                }
                                Text {
                                    text: "Upload Failed"
                                    color: Theme.current.onDanger
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 12
                                    font.bold: true
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: tile.preview()
                        }
                        // Remove: on every file neither uploading nor sent.
                        Rectangle {
                            objectName: "removeFile" + tile.index
                            visible: !tile.uploading && !tile.uploaded
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 6
                            width: 24
                            height: 24
                            radius: 12
                            color: Theme.current.danger
                            Accessible.role: Accessible.Button
                            Accessible.name: "Remove " + tile.name
                            Text {
                                anchors.centerIn: parent
                                text: "close"
                                font.family: "Material Icons"
                                font.pixelSize: 16
                                color: Theme.current.onDanger
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: controller.removeFile(tile.index)
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 8 }

            PrimaryButton {
                objectName: "submitTicketButton"
                width: parent.width
                text: controller.submitLabel
                busy: controller.submitting
                enabled: !controller.submitting && !controller.uploading
                onClicked: controller.submit()
            }
        }
    }
}
