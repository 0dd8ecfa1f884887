pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The time wheel of the booking form: an hour wheel and a minute wheel
// ("00", "30") in a sheet 300 pixels high. "Done" sets the form's field.
// Up and Down turn the wheel that has the keyboard, Tab moves to the other.
RoomsSheet {
    id: sheet

    required property RoomBookingFormController form
    property Item opener: null

    // Opens on the form's prepared wheel; the keyboard goes back to `from`.
    function show(from: Item) {
        opener = from
        open()
        hours.currentIndex = form.wheelHourIndex
        minutes.currentIndex = form.wheelMinuteIndex
        hours.forceActiveFocus()
    }
    function done() {
        form.pickWheel(hours.currentIndex, minutes.currentIndex)
        close()
    }

    title: form.wheelTitle
    fixedHeight: 300
    onFinished: if (opener) opener.forceActiveFocus()

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48

        Text {
            objectName: "roomWheelTitle"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.form.wheelTitle
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 17
            font.bold: true
        }
        PrimaryButton {
            objectName: "roomWheelDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 84
            height: 36
            text: "Done"
            onClicked: sheet.done()
        }
    }

    Row {
        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Wheel {
            id: hours
            objectName: "roomWheelHours"
            model: sheet.form.wheelHours
            Accessible.name: "Hour"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: ":"
            color: Theme.current.onSurface
            font.family: Theme.current.textFontFamily
            font.pixelSize: 24
            font.bold: true
        }
        Wheel {
            id: minutes
            objectName: "roomWheelMinutes"
            model: sheet.form.wheelMinutes
            Accessible.name: "Minute"
        }
    }

    component Wheel: Tumbler {
        id: wheel
        width: 84
        height: 190
        visibleItemCount: 5
        wrap: false
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.List
        Keys.onUpPressed: currentIndex = Math.max(0, currentIndex - 1)
        Keys.onDownPressed: currentIndex = Math.min(count - 1, currentIndex + 1)
        Keys.onReturnPressed: sheet.done()
        Keys.onEnterPressed: sheet.done()

        background: Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 40
            radius: 10
            color: Theme.current.muted
            border.width: wheel.activeFocus ? 2 : 0
            border.color: Theme.current.borderStrong
        }
        delegate: Component {
            Text {
                required property string modelData
                required property int index
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: index === wheel.currentIndex ? Theme.current.onSurface : Theme.current.mutedForeground
                font.family: Theme.current.textFontFamily
                font.pixelSize: index === wheel.currentIndex ? 22 : 18
                font.weight: index === wheel.currentIndex ? Font.DemiBold : Font.Normal
            }
        }
    }
}
