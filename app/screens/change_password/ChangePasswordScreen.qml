import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The page that sets a new password, in the same dark look as the sign-in
// page. Every rule and every state is in ChangePasswordController; this file
// lays them out and animates the opening.
Rectangle {
    id: page
    objectName: "changePasswordScreen"
    color: "#000000"

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    // Opening motion: 0 → 1 over 800 ms (fade with ease-out, rise with ease-out cubic).
    property real fade: 0
    property real rise: 0

    ChangePasswordController {
        id: controller
        objectName: "changePasswordController"
    }

    // A small black circle turning while the form is being sent.
    component ProgressCircle: Canvas {
        id: circle
        width: 20
        height: 20
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = "#000000"
            ctx.lineWidth = 2.5
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: circle.visible
        }
    }

    component FieldLabel: Text {
        color: "#FFFFFF"
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    component FieldError: Text {
        width: parent.width
        visible: text !== ""
        color: "#EF4444"
        font.family: Theme.current.textFontFamily
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    // A hidden-text field with its eye button at the end.
    component SecretField: TextField {
        id: field
        property bool obscured: true
        property string eyeName
        signal eyeClicked()

        width: parent.width
        height: 44
        leftPadding: 12
        rightPadding: 44
        color: "#FFFFFF"
        placeholderTextColor: "#71717A"
        selectionColor: "#3F3F46"
        selectedTextColor: "#FFFFFF"
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
        echoMode: obscured ? TextInput.Password : TextInput.Normal
        background: Rectangle {
            radius: 8
            color: "#09090B"
            border.width: 1
            border.color: field.activeFocus ? "#FFFFFF" : "#27272A"
            opacity: field.enabled ? 1 : 0.6
        }

        ToolButton {
            objectName: field.eyeName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            enabled: field.enabled
            focusPolicy: Qt.NoFocus
            onClicked: field.eyeClicked()
            background: Item {}
            contentItem: Text {
                // Crossed out while the text is hidden.
                text: field.obscured ? "visibility_off" : "visibility"
                color: "#A1A1AA"
                font.family: "Material Icons"
                font.pixelSize: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: content
            objectName: "changePasswordContent"
            width: scroller.width
            height: scroller.contentHeight
            opacity: page.fade
            transform: Translate { y: (1 - page.rise) * column.height * 0.1 }

            Column {
                id: column
                anchors.centerIn: parent
                width: Math.min(400, content.width - 32)
                spacing: 8

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Welcome to Quorin Scheduler")
                    color: "#FFFFFF"
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Please set a new password to continue")
                    color: "#A1A1AA"
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }

                Item { width: 1; height: 16 }

                Rectangle {
                    objectName: "changePasswordCard"
                    width: parent.width
                    height: form.implicitHeight + 48
                    radius: 8
                    color: "#18181B"
                    border.width: 1
                    border.color: "#27272A"

                    Column {
                        id: form
                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 8

                        FieldLabel { text: qsTr("New Password") }
                        SecretField {
                            objectName: "newPasswordField"
                            eyeName: "newPasswordEye"
                            placeholderText: qsTr("Enter new password")
                            enabled: !controller.isSubmitting
                            obscured: controller.obscureNew
                            onEyeClicked: controller.toggleObscureNew()
                            onTextChanged: controller.newPassword = text
                        }
                        FieldError {
                            objectName: "newPasswordError"
                            text: controller.newPasswordError
                        }

                        Column {
                            objectName: "requirementList"
                            width: parent.width
                            topPadding: 4
                            bottomPadding: 4
                            spacing: 4

                            Repeater {
                                model: controller.requirements
                                delegate: Row {
                                    objectName: "requirement" + index
                                    required property var modelData
                                    required property int index
                                    readonly property string reqState: modelData.state
                                    readonly property color tint: reqState === "met" ? "#22C55E"
                                                                  : reqState === "unmet" ? "#EF4444" : "#6B7280"
                                    spacing: 8

                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: parent.reqState === "met" ? "check_circle"
                                              : parent.reqState === "unmet" ? "cancel" : "radio_button_unchecked"
                                        color: parent.tint
                                        font.family: "Material Icons"
                                        font.pixelSize: 16
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: parent.modelData.text
                                        color: parent.tint
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 13
                                    }
                                }
                            }
                        }

                        FieldLabel { text: qsTr("Confirm Password") }
                        SecretField {
                            objectName: "confirmPasswordField"
                            eyeName: "confirmPasswordEye"
                            placeholderText: qsTr("Confirm new password")
                            enabled: !controller.isSubmitting
                            obscured: controller.obscureConfirm
                            onEyeClicked: controller.toggleObscureConfirm()
                            onTextChanged: controller.confirmation = text
                            onAccepted: controller.submit()
                        }
                        FieldError {
                            objectName: "confirmPasswordError"
                            text: controller.confirmationError
                        }

                        Item { width: 1; height: 16 }

                        Button {
                            id: submitButton
                            objectName: "setPasswordButton"
                            width: parent.width
                            height: 44
                            enabled: !controller.isSubmitting
                            onClicked: controller.submit()
                            background: Rectangle {
                                radius: 8
                                color: submitButton.enabled ? (submitButton.down ? "#E4E4E7" : "#FFFFFF") : "#52525B"
                            }
                            contentItem: Item {
                                Text {
                                    anchors.centerIn: parent
                                    visible: !controller.isSubmitting
                                    text: qsTr("Set Password")
                                    color: "#000000"
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                ProgressCircle {
                                    objectName: "setPasswordProgress"
                                    anchors.centerIn: parent
                                    visible: controller.isSubmitting
                                }
                            }
                        }
                    }
                }

                Button {
                    id: logoutButton
                    objectName: "logoutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    enabled: !controller.isSubmitting
                    onClicked: controller.logOut()
                    background: Item {}
                    contentItem: Text {
                        text: qsTr("Log out")
                        color: logoutButton.enabled ? "#A1A1AA" : "#52525B"
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }
    }

    ParallelAnimation {
        objectName: "openingAnimation"
        running: true
        NumberAnimation { target: page; property: "fade"; from: 0; to: 1; duration: 800; easing.type: Easing.OutQuad }
        NumberAnimation { target: page; property: "rise"; from: 0; to: 1; duration: 800; easing.type: Easing.OutCubic }
    }
}
