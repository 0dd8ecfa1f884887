pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import Nimbrel.App

// The profile sheet opened from the user chip: who is signed in, role
// switching, the Account and Security sections and sign-out. It rises over
// the whole window (62 % of its height, 40 % to 90 % by dragging) and moves
// to 82 % while a section is open. The rules live in ProfileDrawerController.
Item {
    id: drawer
    objectName: "profileDrawer"

    readonly property alias controller: controller
    readonly property alias sheet: sheet
    readonly property bool isOpen: popup.opened

    function open() {
        if (!controller.hasUser || popup.visible)
            return
        controller.opened()
        popup.open()
        sheet.fraction = 0
        sheet.open()
    }
    function close() {
        sheet.close()
    }

    readonly property color textColor: Theme.current.foreground
    readonly property color mutedColor: Theme.current.mutedForeground
    readonly property color lineColor: Theme.current.border
    readonly property color boxColor: Theme.current.muted
    // Flutter's "fast out, slow in" curve.
    readonly property var fastOutSlowIn: [0.4, 0.0, 0.2, 1.0]

    ProfileDrawerController {
        id: controller
        objectName: "profileDrawerController"
        picker: picker
        onResizeRequested: fraction => sheet.animateTo(fraction, 350, drawer.fastOutSlowIn)
        onCloseRequested: drawer.close()
        onLogoutConfirmationRequested: logoutDialog.open()
    }

    ImagePicker {
        id: picker
        objectName: "profileImagePicker"
        onRequested: fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        title: "Choose a profile picture"
        nameFilters: picker.nameFilters()
        onAccepted: picker.accept(selectedFile)
        onRejected: picker.reject()
    }

    // A password field under its name; the controller keeps the text and whether it shows.
    component PasswordField: Column {
        id: passwordField
        property string label
        property string value
        property bool obscured: true
        property bool busy: false
        signal edited(string text)
        signal toggleObscured()
        width: parent ? parent.width : 0
        spacing: 6

        FieldLabel {
            text: passwordField.label
            font.pixelSize: 13
        }
        SecretField {
            objectName: "passwordInput"
            text: passwordField.value
            enabled: !passwordField.busy
            obscured: passwordField.obscured
            iconShowsAction: true
            Accessible.name: passwordField.label
            onTextEdited: passwordField.edited(text)
            onToggleRequested: passwordField.toggleObscured()
        }
    }

    Popup {
        id: popup
        objectName: "profileDrawerPopup"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: false
        dim: false
        closePolicy: Popup.NoAutoClose
        background: null

        BottomSheet {
            id: sheet
            objectName: "profileSheet"
            anchors.fill: parent
            openFraction: 0.62
            minFraction: 0.40
            maxFraction: 0.90
            scrollTarget: scroller
            onClosed: {
                popup.close()
                controller.closed()
            }

            SheetHeader {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                title: "Profile Settings"
                onCloseClicked: drawer.close()
            }

            Flickable {
                id: scroller
                objectName: "profileScroller"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentHeight: column.height + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: column
                    x: 20
                    y: 16
                    width: scroller.width - 40
                    spacing: 16

                    // 1. The profile card.
                    Rectangle {
                        objectName: "profileCard"
                        width: parent.width
                        height: 88
                        radius: 14
                        color: drawer.boxColor

                        Item {
                            id: avatar
                            objectName: "profileAvatar"
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 56
                            height: 56

                            Rectangle {
                                anchors.fill: parent
                                radius: 28
                                visible: picture.status !== Image.Ready
                                gradient: Gradient {
                                    GradientStop { position: 0.0; color: Theme.current.avatarGradientStart }
                                    GradientStop { position: 1.0; color: Theme.current.avatarGradientEnd }
                                }
                                Text {
                                    objectName: "profileInitial"
                                    anchors.centerIn: parent
                                    text: controller.initial
                                    color: Theme.current.onAvatarGradient
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 22
                                    font.bold: true
                                }
                            }
                            Image {
                                id: picture
                                objectName: "profileAvatarImage"
                                anchors.fill: parent
                                source: controller.avatarSource
                                sourceSize.width: 112
                                sourceSize.height: 112
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                visible: status === Image.Ready
                            }
                            // Round off the picture: paint the card's colour outside the circle.
                            Canvas {
                                anchors.fill: parent
                                visible: picture.status === Image.Ready
                                property color backdrop: drawer.boxColor
                                onBackdropChanged: requestPaint()
                                onPaint: {
                                    const ctx = getContext("2d")
                                    ctx.reset()
                                    ctx.fillStyle = backdrop
                                    ctx.beginPath()
                                    ctx.rect(0, 0, width, height)
                                    ctx.arc(width / 2, height / 2, width / 2, 0, Math.PI * 2, true)
                                    ctx.fill()
                                }
                            }
                            Rectangle {
                                objectName: "profileAvatarUploading"
                                anchors.fill: parent
                                radius: 28
                                color: Theme.withAlpha(Theme.current.scrim, 0.55)
                                visible: controller.isUploadingAvatar
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 28
                                    height: 28
                                    running: controller.isUploadingAvatar
                                }
                            }
                            RoundButton {
                                id: cameraButton
                                objectName: "profileCameraButton"
                                x: 56 - 22
                                y: 56 - 22
                                width: 24
                                height: 24
                                padding: 0
                                enabled: !controller.isUploadingAvatar
                                onClicked: controller.uploadAvatar()
                                Accessible.name: "Change profile picture"
                                contentItem: Text {
                                    text: "photo_camera"
                                    font.family: "Material Icons"
                                    font.pixelSize: 14
                                    color: Theme.current.onAccent
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: Rectangle {
                                    radius: 12
                                    color: Theme.current.accent
                                    border.width: 2
                                    border.color: drawer.boxColor
                                    opacity: cameraButton.enabled ? 1 : 0.5
                                }
                            }
                        }

                        Column {
                            anchors.left: avatar.right
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            Text {
                                objectName: "profileName"
                                width: parent.width
                                text: controller.userName
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 16
                                font.bold: true
                                color: drawer.textColor
                            }
                            Text {
                                objectName: "profileEmail"
                                width: parent.width
                                text: controller.email
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 13
                                color: drawer.mutedColor
                            }
                            Rectangle {
                                objectName: "profileRoleBadge"
                                width: roleText.implicitWidth + 16
                                height: 20
                                radius: 10
                                color: drawer.lineColor
                                Text {
                                    id: roleText
                                    anchors.centerIn: parent
                                    text: controller.roleName.toUpperCase()
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 10
                                    font.bold: true
                                    font.letterSpacing: 0.5
                                    color: drawer.textColor
                                }
                            }
                        }
                    }

                    // 2. Switching between the roles the account holds.
                    Rectangle {
                        objectName: "switchRoleBox"
                        visible: controller.showRoleSwitch
                        width: parent.width
                        height: visible ? roleColumn.height + 28 : 0
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: drawer.lineColor

                        Column {
                            id: roleColumn
                            x: 14
                            y: 14
                            width: parent.width - 28
                            spacing: 10

                            Row {
                                spacing: 8
                                Text {
                                    text: "swap_horiz"
                                    font.family: "Material Icons"
                                    font.pixelSize: 18
                                    color: drawer.textColor
                                }
                                Text {
                                    text: "Switch Role"
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: drawer.textColor
                                }
                            }
                            Flow {
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: controller.roles
                                    delegate: Button {
                                        id: chip
                                        required property string modelData
                                        readonly property bool active: modelData === controller.roleName
                                        objectName: "roleChip_" + modelData
                                        height: 32
                                        enabled: !active && !controller.isSwitchingRole
                                        onClicked: controller.switchRole(modelData)
                                        contentItem: Text {
                                            readonly property bool waiting: controller.isSwitchingRole && !chip.active
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            text: chip.modelData
                                            font.family: Theme.current.textFontFamily
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                            // While switching, a small progress circle stands in for the name.
                                            color: waiting ? "transparent"
                                                           : chip.active ? Theme.current.onAccent : drawer.textColor
                                            BusyIndicator {
                                                anchors.centerIn: parent
                                                width: 16
                                                height: 16
                                                visible: parent.waiting
                                                running: visible
                                            }
                                        }
                                        background: Rectangle {
                                            radius: 16
                                            color: chip.active ? Theme.current.accent : "transparent"
                                            border.width: 1
                                            border.color: chip.active ? color : drawer.lineColor
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // 3. Account.
                    ProfileSection {
                        objectName: "accountSection"
                        title: "Account"
                        symbol: "person"
                        expanded: controller.accountExpanded
                        onToggled: controller.toggleAccount()

                        Column {
                            width: parent.width
                            spacing: 12

                            Column {
                                width: parent.width
                                spacing: 6
                                FieldLabel {
                                    text: "Full Name"
                                    font.pixelSize: 13
                                }
                                FormField {
                                    objectName: "fullNameInput"
                                    text: controller.name
                                    symbol: "person"
                                    enabled: !controller.isSavingProfile
                                    Accessible.name: "Full Name"
                                    onTextEdited: controller.name = text
                                }
                            }
                            Rectangle {
                                objectName: "emailRow"
                                width: parent.width
                                height: 52
                                radius: 8
                                color: drawer.boxColor
                                Text {
                                    id: mailIcon
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "mail"
                                    font.family: "Material Icons"
                                    font.pixelSize: 18
                                    color: drawer.mutedColor
                                }
                                Column {
                                    anchors.left: mailIcon.right
                                    anchors.leftMargin: 10
                                    anchors.right: lockIcon.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: "Email"
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 11
                                        color: drawer.mutedColor
                                    }
                                    Text {
                                        width: parent.width
                                        text: controller.email
                                        elide: Text.ElideRight
                                        font.family: Theme.current.textFontFamily
                                        font.pixelSize: 14
                                        color: drawer.textColor
                                    }
                                }
                                Text {
                                    id: lockIcon
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "lock"
                                    font.family: "Material Icons"
                                    font.pixelSize: 16
                                    color: drawer.mutedColor
                                }
                            }
                            PrimaryButton {
                                objectName: "saveProfileButton"
                                width: parent.width
                                text: "Save Changes"
                                symbol: "save"
                                busy: controller.isSavingProfile
                                onClicked: controller.saveProfile()
                            }
                        }
                    }

                    // 4. Security.
                    ProfileSection {
                        objectName: "securitySection"
                        title: "Security"
                        symbol: "lock"
                        expanded: controller.securityExpanded
                        onToggled: controller.toggleSecurity()

                        Column {
                            width: parent.width
                            spacing: 12

                            PasswordField {
                                objectName: "currentPasswordField"
                                label: "Current Password"
                                value: controller.currentPassword
                                obscured: controller.obscureCurrent
                                busy: controller.isChangingPassword
                                onEdited: text => controller.currentPassword = text
                                onToggleObscured: controller.obscureCurrent = !controller.obscureCurrent
                            }
                            PasswordField {
                                objectName: "newPasswordField"
                                label: "New Password"
                                value: controller.newPassword
                                obscured: controller.obscureNew
                                busy: controller.isChangingPassword
                                onEdited: text => controller.newPassword = text
                                onToggleObscured: controller.obscureNew = !controller.obscureNew
                            }
                            PasswordField {
                                objectName: "confirmPasswordField"
                                label: "Confirm New Password"
                                value: controller.confirmPassword
                                obscured: controller.obscureConfirm
                                busy: controller.isChangingPassword
                                onEdited: text => controller.confirmPassword = text
                                onToggleObscured: controller.obscureConfirm = !controller.obscureConfirm
                            }
                            Rectangle {
                                objectName: "passwordInfo"
                                width: parent.width
                                height: infoText.implicitHeight + 20
                                radius: 8
                                color: Theme.current.infoSurface
                                Text {
                                    id: infoIcon
                                    x: 10
                                    y: 10
                                    text: "info"
                                    font.family: "Material Icons"
                                    font.pixelSize: 16
                                    color: Theme.current.infoTitle
                                }
                                Text {
                                    id: infoText
                                    anchors.left: infoIcon.right
                                    anchors.leftMargin: 8
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    y: 10
                                    wrapMode: Text.WordWrap
                                    text: "Password must be at least 8 characters with uppercase, lowercase, number, and special character"
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 12
                                    color: Theme.current.infoText
                                }
                            }
                            PrimaryButton {
                                objectName: "changePasswordButton"
                                width: parent.width
                                text: "Change Password"
                                symbol: "lock"
                                busy: controller.isChangingPassword
                                onClicked: controller.changePassword()
                            }
                        }
                    }

                    // The account's calendar feed.
                    CalendarFeedSection {
                        objectName: "calendarSection"
                        controller: controller
                    }

                    // 5. Sign-out.
                    Rectangle {
                        objectName: "logoutRow"
                        width: parent.width
                        height: 64
                        radius: 12
                        color: logoutArea.containsMouse ? Theme.current.dangerSurface : "transparent"
                        border.width: 1
                        border.color: Theme.current.dangerBorder

                        Text {
                            id: logoutIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "logout"
                            font.family: "Material Icons"
                            font.pixelSize: 22
                            color: Theme.current.danger
                        }
                        Column {
                            anchors.left: logoutIcon.right
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: "Logout"
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Theme.current.danger
                            }
                            Text {
                                text: "Sign out of your account"
                                font.family: Theme.current.textFontFamily
                                font.pixelSize: 12
                                color: drawer.mutedColor
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "chevron_right"
                            font.family: "Material Icons"
                            font.pixelSize: 22
                            color: drawer.mutedColor
                        }
                        MouseArea {
                            id: logoutArea
                            objectName: "logoutArea"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: controller.logout()
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: logoutDialog
        objectName: "logoutDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 340
        modal: true
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        property bool answered: false
        onAboutToShow: answered = false
        onClosed: if (!answered) controller.answerLogout(false)

        function answer(yes) {
            answered = true
            close()
            controller.answerLogout(yes)
        }

        background: Rectangle {
            radius: 16
            color: Theme.current.cardColor
            border.width: 1
            border.color: drawer.lineColor
        }
        header: Text {
            objectName: "logoutDialogTitle"
            text: "Logout"
            leftPadding: 24
            topPadding: 24
            font.family: Theme.current.textFontFamily
            font.pixelSize: 18
            font.bold: true
            color: drawer.textColor
        }
        contentItem: Text {
            objectName: "logoutDialogText"
            text: "Are you sure you want to logout?"
            wrapMode: Text.WordWrap
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            color: drawer.mutedColor
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 8
            rightPadding: 24
            bottomPadding: 20
            Button {
                id: confirmLogout
                objectName: "logoutConfirmButton"
                text: "Logout"
                onClicked: logoutDialog.answer(true)
                contentItem: Text {
                    text: confirmLogout.text
                    color: Theme.current.onDanger
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { implicitWidth: 88; implicitHeight: 38; radius: 8; color: Theme.current.dangerStrong }
            }
            Button {
                id: cancelLogout
                objectName: "logoutCancelButton"
                text: "Cancel"
                onClicked: logoutDialog.answer(false)
                contentItem: Text {
                    text: cancelLogout.text
                    color: drawer.textColor
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { implicitWidth: 88; implicitHeight: 38; radius: 8; color: "transparent"; border.width: 1; border.color: drawer.lineColor }
            }
        }
    }
}
