import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// A text field of several lines drawn like FormField (three lines high unless told).
//   AreaField { placeholderText: "Brief description"; onTextChanged: controller.description = text }
TextArea {
    id: field

    property themeData theme: Theme.current
    property int lines: 3

    width: parent ? parent.width : implicitWidth
    height: Math.max(implicitHeight, lines * 20 + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    wrapMode: TextArea.Wrap
    color: theme.foreground
    placeholderTextColor: theme.mutedForeground
    selectionColor: theme.selection
    selectedTextColor: color
    font.family: theme.textFontFamily
    font.pixelSize: 14
    Accessible.name: placeholderText
    // Tab moves on to the next control rather than typing a tab.
    Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
    Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }

    background: Rectangle {
        radius: field.theme.inputRadius
        color: field.theme.muted
        border.width: 1
        border.color: field.activeFocus ? field.theme.borderStrong : field.theme.border
    }
}
