pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The period picker: one card per period of the day (a sun for the morning,
// a moon for the others), free ones green and selectable, taken ones greyed
// with the reason; "Confirm" hands on the chosen start time. Its periods
// come from its controller: set by the opener, or polled by the loading
// wrapper.
StepSheet {
    id: step
    objectName: "slotPickerContent"
    Accessible.role: Accessible.Dialog
    Accessible.name: title + ", " + caption

    property date day
    property bool dark: Theme.current.isDark
    readonly property alias controller: controller
    // A back action is given: the header shows the back arrow instead of the cross.
    property bool hasBack: false

    signal selectedTime(int hour, int minute)

    title: "Select Period"
    caption: Qt.formatDate(day, "MMMM d, yyyy")
    showBack: hasBack
    footerText: "Confirm"
    footerEnabled: controller.canConfirm
    onFooterClicked: controller.confirm()

    SlotPickerController {
        id: controller
        objectName: "slotPickerController"
        active: step.isOpen
        onConfirmed: (hour, minute) => step.selectedTime(hour, minute)
    }

    Column {
        objectName: "slotPickerLoading"
        width: parent.width
        visible: controller.loading
        spacing: 12
        topPadding: 24

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: controller.loading && step.isOpen
            width: 36
            height: 36
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Loading available periods..."
            color: Theme.current.mutedForeground
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
        }
    }

    Repeater {
        model: controller.periods
        delegate: ChoiceCard {
            required property var modelData
            required property int index
            objectName: "periodCard_" + modelData.period
            symbol: modelData.isMorning ? "wb_sunny" : "nights_stay"
            symbolColor: modelData.available ? Theme.current.slotAccent : Theme.current.mutedForeground
            title: modelData.label
            detail: modelData.available ? "" : modelData.blockedBy
            greyed: !modelData.available
            enabled: modelData.available
            accent: Theme.current.slotAccent
            selected: controller.selectedIndex === index
            onChosen: controller.select(index)
        }
    }
}
