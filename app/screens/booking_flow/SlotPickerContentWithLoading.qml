import QtQuick
import Nimbrel.App

// The period picker as the calendar opens it for the wizard: its periods
// arrive from the calendar's latest day availability, which the picker polls
// every 100 ms (at most 30 seconds) while it is shown.
SlotPickerContent {
    id: step
    objectName: "slotPickerContentWithLoading"
    Accessible.role: Accessible.Dialog
    Accessible.name: title + ", " + caption

    // The opener that loads the day availability.
    property CalendarScreenController calendar

    onCalendarChanged: if (calendar) calendar.attachPicker(step.controller)
    Component.onCompleted: if (calendar) calendar.attachPicker(step.controller)
}
