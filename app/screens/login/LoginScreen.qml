import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The sign-in page, always in its own dark look. Every rule and every state
// is in LoginController; this file lays them out and animates the opening.
Rectangle {
    id: page
    objectName: "loginScreen"
    color: theme.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    // Opening motion: 0 → 1 over 800 ms (fade with ease-out, rise with ease-out cubic).
    property real fade: 0
    property real rise: 0

    LoginController {
        id: controller
        objectName: "loginController"
    }

    // Always the dark look, whatever the theme.
    readonly property themeData theme: Theme.dark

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
                    color: page.theme.cardColor
                    border.width: 1
                    border.color: page.theme.divider

                    Column {
                        id: form
                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 8

                        FieldLabel {
                            theme: page.theme
                            color: page.theme.onSurface
                            text: qsTr("Username")
                        }
                        FormField {
                            id: usernameField
                            objectName: "usernameField"
                            theme: page.theme
                            prominent: true
                            enabled: !controller.isSubmitting
                            placeholderText: controller.usernameHint
                            Accessible.name: qsTr("Username")
                            onTextChanged: controller.username = text
                            onAccepted: passwordField.forceActiveFocus()
                        }
                        FieldError {
                            objectName: "usernameError"
                            theme: page.theme
                            text: controller.usernameError
                        }
                        Text {
                            width: parent.width
                            text: qsTr("Enter your username (e.g. first.last)")
                            color: page.theme.textSubtle
                            font.family: page.theme.textFontFamily
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }

                        Item { width: 1; height: 8 }

                        FieldLabel {
                            theme: page.theme
                            color: page.theme.onSurface
                            text: qsTr("Password")
                        }
                        FormField {
                            id: passwordField
                            objectName: "passwordField"
                            theme: page.theme
                            prominent: true
                            enabled: !controller.isSubmitting
                            echoMode: TextInput.Password
                            placeholderText: qsTr("Enter your password")
                            Accessible.name: qsTr("Password")
                            onTextChanged: controller.password = text
                            onAccepted: controller.login()
                        }
                        FieldError {
                            objectName: "passwordError"
                            theme: page.theme
                            text: controller.passwordError
                        }

                        Item { width: 1; height: 16 }

                        PrimaryButton {
                            objectName: "loginButton"
                            width: parent.width
                            theme: page.theme
                            prominent: true
                            text: qsTr("Login")
                            busy: controller.isSubmitting
                            progressName: "loginProgress"
                            onClicked: controller.login()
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
                        Accessible.name: qsTr("Sign in with biometrics")
                        onClicked: controller.loginWithBiometrics()
                        Keys.onReturnPressed: controller.loginWithBiometrics()
                        Keys.onEnterPressed: controller.loginWithBiometrics()
                        background: Rectangle {
                            radius: 32
                            color: biometricButton.down ? page.theme.muted : page.theme.surface
                            border.width: biometricButton.visualFocus ? 2 : 1
                            border.color: biometricButton.visualFocus ? page.theme.inputFocusedBorder : page.theme.border
                        }
                        contentItem: Text {
                            text: "fingerprint"
                            color: page.theme.onSurface
                            font.family: "Material Icons"
                            font.pixelSize: 32
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: controller.biometricPrompt === ""
                        text: qsTr("Use biometrics")
                        color: page.theme.textSubtle
                        font.family: page.theme.textFontFamily
                        font.pixelSize: 13
                    }
                    // While a reader without its own prompt waits for a finger.
                    Column {
                        objectName: "biometricPrompt"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: controller.biometricPrompt !== ""
                        spacing: 4
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: controller.biometricPrompt + ". " + controller.biometricPromptDetail

                        Text {
                            objectName: "biometricPromptText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: controller.biometricPrompt
                            color: page.theme.onSurface
                            font.family: page.theme.textFontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "biometricPromptDetail"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: text !== ""
                            text: controller.biometricPromptDetail
                            color: page.theme.textSubtle
                            font.family: page.theme.textFontFamily
                            font.pixelSize: 12
                        }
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
