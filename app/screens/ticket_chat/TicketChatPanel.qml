pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The live conversation of one ticket: a header (back arrow on windows
// narrower than 800, title, status), the messages as bubbles drawn bottom to
// top (the newest lowest, older ones paging in near the top), the other
// side's typing or recording, and the composer: Enter sends, Shift+Enter
// breaks the line. An archived ticket is read-only. The host gives the
// ticket id, takes `updated` and, where it offers one, `back` (then Escape
// runs it too).
//   TicketChatPanel { ticketId: id; hasBack: true; onUpdated: t => list.ticketUpdated(t); onBack: list.clearSelection() }
FocusScope {
    id: panel
    objectName: "ticketChatPanel"
    Accessible.role: Accessible.Pane
    Accessible.name: controller.hasTicket ? controller.title : "Conversation"

    property string ticketId
    // The host handles `back`; without it the back arrow closes the page.
    property bool hasBack: false
    // A host whose own top bar shows the title, the status and the details hides this one.
    property bool showHeader: true
    signal updated(ticket ticket)
    signal back()

    readonly property alias controller: controller
    readonly property alias messageList: list
    readonly property bool narrow: (Window.window ? Window.window.width : width) < 800

    function goBack() {
        if (hasBack)
            back()
        else
            controller.closePage()
    }
    // The information button: the details sheet over the whole window, whose
    // status changes come back into this conversation.
    property TicketDetailsDrawer detailsSheet: null
    function openDetails() {
        if (detailsSheet || !controller.hasTicket)
            return
        const top = panel.Window.contentItem
        if (!top)
            return
        let host = panel
        while (host.parent && host.parent !== top)
            host = host.parent
        detailsSheet = detailsComponent.createObject(host, { ticket: controller.ticket, returnFocusTo: composer })
    }
    Component.onDestruction: if (detailsSheet) detailsSheet.destroy()
    Component {
        id: detailsComponent
        TicketDetailsDrawer {
            id: details
            anchors.fill: parent
            onUpdated: changed => panel.controller.takeTicket(changed)
            onClosed: {
                if (panel.detailsSheet === details)
                    panel.detailsSheet = null
                destroy()
            }
        }
    }

    function openAttachment(attachment) {
        if (attachment.kind === "image")
            viewer.show([attachment.url], 0)
        else
            opener.openDocument(attachment.url)
    }

    Keys.onEscapePressed: event => {
        event.accepted = hasBack
        if (hasBack)
            back()
    }

    TicketChatController {
        id: controller
        objectName: "ticketChatController"
        ticketId: panel.ticketId
        onUpdated: ticket => panel.updated(ticket)
        onComposerReplaced: text => {
            composer.text = text
            composer.cursorPosition = composer.length
        }
    }

    DocumentOpener {
        id: opener
        shown: panel.visible
    }
    DocumentOpenerDialogs {
        opener: opener
    }
    AttachmentImageViewer {
        id: viewer
        returnFocusTo: list
    }

    // The first frame drawn after a load ends the placeholder bubbles.
    Connections {
        target: panel.Window.window
        enabled: controller.hasTicket && !controller.loading && !controller.firstFrame
        function onFrameSwapped() {
            controller.frameDrawn()
        }
    }

    BusyIndicator {
        objectName: "ticketChatLoading"
        anchors.centerIn: parent
        visible: controller.loading
        running: visible
        Accessible.name: "Loading conversation"
    }

    Text {
        objectName: "ticketChatError"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !controller.loading && controller.errorText.length > 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Error: " + controller.errorText
        color: Theme.current.danger
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Text {
        objectName: "ticketChatNotFound"
        anchors.centerIn: parent
        visible: !controller.loading && controller.errorText.length === 0 && !controller.hasTicket
                 && panel.ticketId.length > 0
        text: "Ticket not found"
        color: Theme.current.mutedForeground
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
    }

    Item {
        id: loaded
        objectName: "ticketChatLoaded"
        anchors.fill: parent
        visible: !controller.loading && controller.errorText.length === 0 && controller.hasTicket

        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            visible: panel.showHeader
            height: visible ? 60 : 0
            color: Theme.current.surface

            IconButton {
                id: backButton
                objectName: "ticketChatBackButton"
                visible: panel.narrow
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow_back"
                tip: "Back"
                onClicked: panel.goBack()
            }
            Column {
                anchors.left: backButton.visible ? backButton.right : parent.left
                anchors.leftMargin: 12
                anchors.right: infoButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "ticketChatTitle"
                    width: parent.width
                    text: controller.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.current.foreground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 16
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "ticketChatStatus"
                    text: controller.statusLabel
                    color: controller.statusColor
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Status: " + text
                }
            }
            IconButton {
                id: infoButton
                objectName: "ticketChatInfoButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                symbol: "info_outline"
                tip: "Ticket details"
                onClicked: panel.openDetails()
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.current.border
            }
        }

        Item {
            id: listArea
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: indicator.top
            clip: true

            // Until the first frame after the load: bubbles that pulse.
            Column {
                objectName: "ticketChatPlaceholders"
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                visible: !controller.firstFrame
                SequentialAnimation on opacity {
                    running: !controller.firstFrame && loaded.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 0.4; duration: 750 }
                    NumberAnimation { from: 0.4; to: 1; duration: 750 }
                }
                Repeater {
                    model: 5
                    Item {
                        required property int index
                        width: parent.width
                        height: 44
                        Rectangle {
                            x: parent.index % 2 === 0 ? parent.width - width : 0
                            width: Math.min(parent.width * 0.6, 220 - (parent.index % 3) * 40)
                            height: parent.height
                            radius: 12
                            color: Theme.current.muted
                        }
                    }
                }
            }

            Text {
                objectName: "ticketChatEmpty"
                anchors.centerIn: parent
                visible: controller.firstFrame && controller.empty
                text: "No messages yet"
                color: Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: 14
            }

            ListView {
                id: list
                objectName: "ticketChatMessages"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: controller.firstFrame && !controller.empty
                // Index 0 (the newest) sits lowest; older lines are added
                // above the ones on screen, which therefore stay where they are.
                verticalLayoutDirection: ListView.BottomToTop
                model: controller.messages
                spacing: 8
                // Room above the oldest and below the newest line (as margins:
                // a list's header and footer are not made in this file's bound scope).
                topMargin: 8
                bottomMargin: 8
                reuseItems: true
                cacheBuffer: 600
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                currentIndex: -1
                Accessible.role: Accessible.List
                Accessible.name: "Messages"
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                // Distance from the view's top edge to the oldest line.
                readonly property real toOldest: contentY - originY
                readonly property bool atBottom: contentHeight <= height
                                                 || contentY + height >= originY + contentHeight - 4
                // The reader is at the newest message: new lines and a
                // shorter view (the indicator row, a taller composer) keep
                // it in sight. Any other position is left alone.
                property bool stick: true
                property bool settling: false
                property bool stickBeforeInsert: true
                function settle() {
                    settling = true
                    positionViewAtBeginning()
                    settling = false
                    stick = true
                }

                onToOldestChanged: if (toOldest < controller.loadMoreDistance && visible) controller.loadMore()
                onContentYChanged: if (!settling) stick = atBottom
                // Whether the reader was at the bottom is judged with the
                // height before the change (the bindings already see the new one).
                property real previousHeight: 0
                onHeightChanged: {
                    if (stick || contentY + previousHeight >= originY + contentHeight - 4)
                        settle()
                    previousHeight = height
                }
                onVisibleChanged: if (visible) settle()

                Connections {
                    target: list.model
                    function onRowsAboutToBeInserted(parent, first, last) {
                        list.stickBeforeInsert = list.stick
                        list.settling = true
                    }
                    function onRowsInserted(parent, first, last) {
                        list.settling = false
                        // A new line at the bottom follows only a reader who was there.
                        if (first === 0 && list.stickBeforeInsert)
                            list.settle()
                    }
                }

                // Up/Down walk the messages; Enter opens the current one's first attachment.
                Keys.onReturnPressed: openCurrent()
                Keys.onEnterPressed: openCurrent()
                function openCurrent() {
                    const row = currentItem as ChatMessageRow
                    if (row && row.attachments.length > 0)
                        panel.openAttachment(row.attachments[0])
                }
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

                delegate: ChatMessageRow {
                    width: ListView.view.width
                    current: ListView.isCurrentItem && list.activeFocus
                    readColor: controller.readColor
                    onAttachmentOpened: attachment => panel.openAttachment(attachment)
                }
            }
        }

        // The other side typing or recording.
        Item {
            id: indicator
            objectName: "ticketChatIndicator"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: composerRow.top
            height: controller.indicatorText.length > 0 ? 26 : 0
            visible: height > 0
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                BusyIndicator {
                    width: 16
                    height: 16
                    running: indicator.visible
                    palette.dark: controller.otherRecording ? Theme.current.danger : Theme.current.mutedForeground
                }
                Text {
                    objectName: "ticketChatIndicatorText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: controller.indicatorText
                    color: Theme.current.mutedForeground
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 12
                    font.italic: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            id: composerRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: emojiPanel.top
            height: Math.max(64, composerScroll.height + 16)
            color: Theme.current.surface

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.current.border
            }

            IconButton {
                id: emojiButton
                objectName: "ticketChatEmojiButton"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                enabled: !controller.archived
                symbol: controller.emojiOpen ? "keyboard" : "sentiment_satisfied"
                tip: controller.emojiOpen ? "Hide emojis" : "Emojis"
                onClicked: controller.toggleEmojiPanel()
            }

            ScrollView {
                id: composerScroll
                anchors.left: emojiButton.right
                anchors.leftMargin: 4
                anchors.right: trailing.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                // Grows with the text up to about five lines, then scrolls.
                height: Math.min(composer.implicitHeight, 120)
                enabled: !controller.archived

                TextArea {
                    id: composer
                    objectName: "ticketChatComposer"
                    focus: true
                    wrapMode: TextEdit.Wrap
                    // The emoji picker replaces what stays selected while it has the keys.
                    persistentSelection: true
                    placeholderText: controller.composerHint
                    placeholderTextColor: Theme.current.mutedForeground
                    color: Theme.current.foreground
                    selectionColor: Theme.current.selection
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    Accessible.name: "Message"
                    Accessible.description: "Enter sends, Shift+Enter starts a new line"
                    background: Rectangle {
                        radius: 20
                        color: Theme.current.inputFill
                        border.width: composer.activeFocus ? 2 : 1
                        border.color: composer.activeFocus ? Theme.current.inputFocusedBorder : Theme.current.inputBorder
                    }
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 10
                    bottomPadding: 10
                    onTextChanged: controller.setComposerText(text)
                    Keys.onPressed: event => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                            return
                        event.accepted = true
                        if (event.modifiers & Qt.ShiftModifier) {
                            // A plain line break (the field's own would be a line separator).
                            if (composer.selectedText.length > 0)
                                composer.remove(composer.selectionStart, composer.selectionEnd)
                            composer.insert(composer.cursorPosition, "\n")
                        } else {
                            controller.send()
                        }
                    }
                }
            }

            Item {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48

                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    visible: controller.sending
                    color: Theme.current.muted
                    BusyIndicator {
                        objectName: "ticketChatSending"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        running: controller.sending
                        Accessible.name: "Sending"
                    }
                }
                RoundButton {
                    id: sendButton
                    objectName: "ticketChatSendButton"
                    anchors.fill: parent
                    visible: !controller.sending
                    enabled: controller.hasText && !controller.archived
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Send message"
                    ToolTip.visible: hovered
                    ToolTip.text: "Send"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: controller.send()
                    contentItem: Text {
                        text: "send"
                        font.family: "Material Icons"
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: sendButton.enabled ? Theme.current.onPrimary : Theme.current.mutedForeground
                    }
                    background: Rectangle {
                        radius: 24
                        color: sendButton.enabled ? (sendButton.down ? Theme.current.primaryPressed : Theme.current.primary)
                                                  : Theme.current.buttonDisabled
                        border.width: sendButton.visualFocus ? 2 : 0
                        border.color: Theme.current.inputFocusedBorder
                    }
                }
            }
        }

        // The emoji picker: a search by English name, then the emojis, the
        // recently used first. A pick replaces the composer's selection.
        Rectangle {
            id: emojiPanel
            objectName: "ticketChatEmojiPanel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: controller.emojiOpen ? 250 : 0
            visible: height > 0
            color: Theme.current.surface
            clip: true

            function pick(glyph) {
                const start = composer.selectionStart
                if (composer.selectedText.length > 0)
                    composer.remove(composer.selectionStart, composer.selectionEnd)
                composer.insert(start, glyph)
                composer.cursorPosition = start + glyph.length
                controller.emojiUsed(glyph)
            }

            FormField {
                id: emojiSearch
                objectName: "ticketChatEmojiSearch"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                placeholderText: "Search emojis"
                Accessible.name: "Search emojis"
                onTextChanged: controller.emojiSearch = text
                Keys.onDownPressed: emojiGrid.forceActiveFocus()
                Keys.onEscapePressed: controller.toggleEmojiPanel()
            }

            GridView {
                id: emojiGrid
                objectName: "ticketChatEmojiGrid"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: emojiSearch.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 8
                clip: true
                cellWidth: Math.floor(width / 7)
                cellHeight: 44
                model: controller.emojis
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: "Emojis"
                Keys.onReturnPressed: if (currentItem) emojiPanel.pick(controller.emojis[currentIndex].glyph)
                Keys.onEnterPressed: if (currentItem) emojiPanel.pick(controller.emojis[currentIndex].glyph)
                Keys.onEscapePressed: controller.toggleEmojiPanel()
                delegate: Rectangle {
                    id: cell
                    required property var modelData
                    required property int index
                    width: emojiGrid.cellWidth
                    height: emojiGrid.cellHeight
                    radius: 8
                    color: GridView.isCurrentItem && emojiGrid.activeFocus ? Theme.current.muted : Theme.current.surface
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Text {
                        anchors.centerIn: parent
                        text: cell.modelData.glyph
                        font.family: "Noto Color Emoji"
                        font.pixelSize: 24
                    }
                    TapHandler {
                        onTapped: {
                            emojiGrid.currentIndex = cell.index
                            emojiPanel.pick(cell.modelData.glyph)
                        }
                    }
                }
            }
        }
    }
}
