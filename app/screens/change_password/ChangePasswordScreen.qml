import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The page that sets a new password, in the same dark look as the sign-in
// page. Every rule and every state is in ChangePasswordController; this file
// lays them out and animates the opening.
Rectangle {
    id: page
    objectName: "changePasswordScreen"
    color: theme.pageBackground

    // Query and path parameters handed over by the router.
    property var routeParams: ({})
    // Opening motion: 0 → 1 over 800 ms (fade with ease-out, rise with ease-out cubic).
    property real fade: 0
    property real rise: 0

    ChangePasswordController {
        id: controller
        objectName: "changePasswordController"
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
                    color: page.theme.onSurface
                    font.family: page.theme.textFontFamily
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Please set a new password to continue")
                    color: page.theme.textSubtle
                    font.family: page.theme.textFontFamily
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }

                Item { width: 1; height: 16 }

                Rectangle {
                    objectName: "changePasswordCard"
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
                            text: qsTr("New Password")
                        }
                        SecretField {
                            objectName: "newPasswordField"
                            theme: page.theme
                            prominent: true
                            toggle.objectName: "newPasswordEye"
                            placeholderText: qsTr("Enter new password")
                            Accessible.name: qsTr("New Password")
                            enabled: !controller.isSubmitting
                            obscured: controller.obscureNew
                            onToggleRequested: controller.toggleObscureNew()
                            onTextChanged: controller.newPassword = text
                        }
                        FieldError {
                            objectName: "newPasswordError"
                            theme: page.theme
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
                                    readonly property color tint: reqState === "met" ? Theme.dark.success
                                                                  : reqState === "unmet" ? Theme.dark.danger
                                                                                         : Theme.dark.textTertiary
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
                                        font.family: Theme.dark.textFontFamily
                                        font.pixelSize: 13
                                    }
                                }
                            }
                        }

                        FieldLabel {
                            theme: page.theme
                            color: page.theme.onSurface
                            text: qsTr("Confirm Password")
                        }
                        SecretField {
                            objectName: "confirmPasswordField"
                            theme: page.theme
                            prominent: true
                            toggle.objectName: "confirmPasswordEye"
                            placeholderText: qsTr("Confirm new password")
                            Accessible.name: qsTr("Confirm Password")
                            enabled: !controller.isSubmitting
                            obscured: controller.obscureConfirm
                            onToggleRequested: controller.toggleObscureConfirm()
                            onTextChanged: controller.confirmation = text
                            onAccepted: controller.submit()
                        }
                        FieldError {
                            objectName: "confirmPasswordError"
                            theme: page.theme
                            text: controller.confirmationError
                        }

                        Item { width: 1; height: 16 }

                        PrimaryButton {
                            objectName: "setPasswordButton"
                            width: parent.width
                            theme: page.theme
                            prominent: true
                            text: qsTr("Set Password")
                            busy: controller.isSubmitting
                            progressName: "setPasswordProgress"
                            onClicked: controller.submit()
                        }
                    }
                }

                TextButton {
                    objectName: "logoutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    theme: page.theme
                    text: qsTr("Log out")
                    enabled: !controller.isSubmitting
                    onClicked: controller.logOut()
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
