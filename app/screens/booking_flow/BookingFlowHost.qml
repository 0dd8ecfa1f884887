pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Nimbrel.App

// Shows the booking wizard's current step over the window: one sheet at a
// time, each made fresh when its step opens and closed before the next one
// rises; a modal overlay while the booking is sent; a message bar for the
// engagement step's hints.
Item {
    id: host
    objectName: "bookingFlowHost"

    required property BookingFlowService flow
    property CalendarScreenController calendar
    // The sheet on screen, or null.
    property StepSheet current: null
    property int currentStep: BookingFlowService.None
    property bool currentPlain: false

    // The last sheet went: the keyboard goes back to whoever opened the wizard.
    signal finished()

    function sync() {
        const step = flow.step
        const plain = flow.plain
        if (current && currentStep === step && currentPlain === plain)
            return
        if (current) {
            const leaving = current
            current = null
            leaving.closed.connect(() => leaving.destroy())
            if (leaving.isOpen)
                leaving.close()
            else
                leaving.destroy()
        }
        currentStep = step
        currentPlain = plain
        const component = step === BookingFlowService.Engagement ? engagementStep
                        : step === BookingFlowService.Visit ? visitStep
                        : step === BookingFlowService.Period ? periodStep
                        : step === BookingFlowService.BaseInfo ? baseInfoStep
                        : step === BookingFlowService.Questionnaire ? questionnaireStep : null
        if (!component) {
            host.finished()
            return
        }
        const sheet = component.createObject(host)
        sheet.dismissed.connect(() => host.flow.dismiss())
        sheet.closeClicked.connect(() => host.flow.dismiss())
        current = sheet
        sheet.open()
    }
    function showMessage(text) {
        message.text = text
        messageTimer.restart()
    }

    Connections {
        target: host.flow
        function onChanged() { host.sync() }
    }

    Component {
        id: engagementStep
        EngagementTypeDrawer {
            selectedDay: host.flow.selectedDay
            onSelected: value => host.flow.engagementChosen(value)
            onMessageRequested: text => host.showMessage(text)
        }
    }
    Component {
        id: visitStep
        VisitTypeDrawer {
            onBackClicked: host.flow.visitBack()
            onSelected: value => host.flow.visitChosen(value)
        }
    }
    Component {
        id: periodStep
        SlotPickerContentWithLoading {
            day: host.flow.selectedDay
            subtitle: "Innovation Exchange"
            hasBack: true
            calendar: host.calendar
            onBackClicked: host.flow.periodBack()
            onSelectedTime: (hour, minute) => host.flow.periodChosen(hour, minute)
            onClosed: if (host.calendar) host.calendar.pickerClosed()
        }
    }
    Component {
        id: baseInfoStep
        BaseInfoDrawer {
            onBackClicked: host.flow.baseInfoBack()
            onSubmitted: map => host.flow.baseInfoSubmitted(map)
        }
    }
    Component {
        id: questionnaireStep
        QuestionnaireDrawer {
            engagementType: host.flow.engagementType
            onBackClicked: host.flow.questionnaireBack()
            onSubmitted: answers => host.flow.questionnaireSubmitted(answers)
        }
    }

    // While the booking is sent: a spinner over everything, which nothing dismisses.
    Popup {
        id: overlay
        objectName: "bookingSubmitOverlay"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        visible: host.flow.submitting
        modal: true
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 12
            color: Theme.current.cardColor
        }
        T.Overlay.modal: Rectangle {
            color: Theme.withAlpha(Theme.current.scrim, 0.4)
        }
        contentItem: BusyIndicator {
            running: overlay.visible
            Accessible.name: "Creating the booking"
        }
    }

    // The message bar at the bottom of the window.
    Rectangle {
        id: bar
        objectName: "bookingFlowMessage"
        parent: T.Overlay.overlay
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 16
        z: 1000
        width: Math.min(560, (parent ? parent.width : 600) - 32)
        height: message.implicitHeight + 24
        radius: 8
        color: Theme.current.onSurface
        visible: messageTimer.running
        Text {
            id: message
            x: 16
            y: 12
            width: parent.width - 32
            color: Theme.current.surface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Timer {
            id: messageTimer
            interval: 3000
        }
    }
}
