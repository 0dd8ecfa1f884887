import QtQuick
import Nimbrel.App

// The agenda of confirmed visits.
PlaceholderScreen {
    objectName: "agendaScreen"
    title: qsTr("Agenda")
}
