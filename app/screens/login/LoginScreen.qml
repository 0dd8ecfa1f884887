import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The sign-in page, always in its own dark look. Every rule and every state
// is in LoginController; this file lays them out and animates the opening.
Rectangle {
    id: page
    objectName: "loginScreen"
    color: "#000000"

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    // Opening motion: 0 → 1 over 800 ms (fade with ease-out, rise with ease-out cubic).
    property real fade: 0
    property real rise: 0

    LoginController {
        id: controller
        objectName: "loginController"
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

    component DarkField: TextField {
        width: parent.width
        height: 44
        leftPadding: 12
        rightPadding: 12
        color: "#FFFFFF"
        placeholderTextColor: "#71717A"
        selectionColor: "#3F3F46"
        selectedTextColor: "#FFFFFF"
        font.family: Theme.current.textFontFamily
        font.pixelSize: 14
        background: Rectangle {
            radius: 8
            color: "#09090B"
            border.width: 1
            border.color: parent.activeFocus ? "#FFFFFF" : "#27272A"
            opacity: parent.enabled ? 1 : 0.6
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
            objectName: "loginContent"
            width: scroller.width
            height: scroller.contentHeight
            opacity: page.fade
            transform: Translate { y: (1 - page.rise) * column.height * 0.1 }

            Column {
                id: column
                anchors.centerIn: parent
                width: Math.min(448, content.width - 32)
                spacing: 32

                Image {
                    objectName: "loginLogo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 24
                    fillMode: Image.PreserveAspectFit
                    sourceSize.height: 48
                    source: AppAssets.url("logos/quorin-scheduler-logo-w.svg")
                }

                Rectangle {
                    objectName: "loginCard"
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

                        FieldLabel { text: qsTr("Username") }
                        DarkField {
                            id: usernameField
                            objectName: "usernameField"
                            enabled: !controller.isSubmitting
                            placeholderText: controller.usernameHint
                            onTextChanged: controller.username = text
                            onAccepted: passwordField.forceActiveFocus()
                        }
                        FieldError {
                            objectName: "usernameError"
                            text: controller.usernameError
                        }
                        Text {
                            width: parent.width
                            text: qsTr("Enter your username (e.g. first.last)")
                            color: "#A1A1AA"
                            font.family: Theme.current.textFontFamily
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }

                        Item { width: 1; height: 8 }

                        FieldLabel { text: qsTr("Password") }
                        DarkField {
                            id: passwordField
                            objectName: "passwordField"
                            enabled: !controller.isSubmitting
                            echoMode: TextInput.Password
                            placeholderText: qsTr("Enter your password")
                            onTextChanged: controller.password = text
                            onAccepted: controller.login()
                        }
                        FieldError {
                            objectName: "passwordError"
                            text: controller.passwordError
                        }

                        Item { width: 1; height: 16 }

                        Button {
                            id: loginButton
                            objectName: "loginButton"
                            width: parent.width
                            height: 44
                            enabled: !controller.isSubmitting
                            onClicked: controller.login()
                            background: Rectangle {
                                radius: 8
                                color: loginButton.enabled ? (loginButton.down ? "#E4E4E7" : "#FFFFFF") : "#52525B"
                            }
                            contentItem: Item {
                                Text {
                                    anchors.centerIn: parent
                                    visible: !controller.isSubmitting
                                    text: qsTr("Login")
                                    color: "#000000"
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                ProgressCircle {
                                    objectName: "loginProgress"
                                    anchors.centerIn: parent
                                    visible: controller.isSubmitting
                                }
                            }
                        }
                    }
                }

                Column {
                    objectName: "biometricSection"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: controller.showBiometricButton
                    spacing: 8

                    RoundButton {
                        id: biometricButton
                        objectName: "biometricButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 64
                        onClicked: controller.loginWithBiometrics()
                        background: Rectangle {
                            radius: 32
                            color: biometricButton.down ? "#27272A" : "#18181B"
                            border.width: 1
                            border.color: "#3F3F46"
                        }
                        contentItem: Text {
                            text: "fingerprint"
                            color: "#FFFFFF"
                            font.family: "Material Icons"
                            font.pixelSize: 32
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Use biometrics")
                        color: "#A1A1AA"
                        font.family: Theme.current.textFontFamily
                        font.pixelSize: 13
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
