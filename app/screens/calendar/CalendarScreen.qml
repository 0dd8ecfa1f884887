import QtQuick
import Nimbrel.App

// The calendar of visits (draftId may be handed over).
PlaceholderScreen {
    objectName: "calendarScreen"
    title: qsTr("Events")
}
