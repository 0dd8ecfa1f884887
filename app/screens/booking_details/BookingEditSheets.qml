import QtQuick

// Placeholder until the edit and reschedule sheets land.
Item {
    signal edited()
    function openEdit(booking) { }
    function openReschedule(booking) { }
}
