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

    readonly property bool dark: Theme.current.isDark
    readonly property color textColor: dark ? "#FAFAFA" : "#18181B"
    readonly property color mutedColor: "#71717A"
    readonly property color lineColor: dark ? "#3F3F46" : "#E4E4E7"
    readonly property color boxColor: dark ? "#27272A" : "#F4F4F5"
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

    component FieldLabel: Text {
        font.family: Theme.current.textFontFamily
        font.pixelSize: 13
        font.weight: Font.Medium
        color: drawer.textColor
    }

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

        FieldLabel { text: passwordField.label }
        TextField {
            objectName: "passwordInput"
            width: parent.width
            text: passwordField.value
            enabled: !passwordField.busy
            echoMode: passwordField.obscured ? TextInput.Password : TextInput.Normal
            color: drawer.textColor
            font.family: Theme.current.textFontFamily
            font.pixelSize: 14
            leftPadding: 12
            rightPadding: 44
            onTextEdited: passwordField.edited(text)
            background: Rectangle {
                radius: 8
                color: drawer.boxColor
                border.width: 1
                border.color: drawer.lineColor
            }
            ToolButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 36
                onClicked: passwordField.toggleObscured()
                Accessible.name: passwordField.obscured ? "Show password" : "Hide password"
                contentItem: Text {
                    text: passwordField.obscured ? "visibility" : "visibility_off"
                    font.family: "Material Icons"
                    font.pixelSize: 18
                    color: drawer.mutedColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: null
            }
        }
    }

    component ActionButton: Button {
        id: action
        property string symbol
        property bool busy: false
        height: 44
        enabled: !busy
        contentItem: Item {
            implicitHeight: 20
            Row {
                spacing: 8
                anchors.centerIn: parent
                BusyIndicator {
                    visible: action.busy
                    running: action.busy
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: !action.busy
                    text: action.symbol
                    font.family: "Material Icons"
                    font.pixelSize: 18
                    color: drawer.dark ? "#18181B" : "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: action.text
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: drawer.dark ? "#18181B" : "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        background: Rectangle {
            radius: 10
            color: drawer.dark ? "#FAFAFA" : "#18181B"
            opacity: action.enabled ? 1 : 0.6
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
                                    GradientStop { position: 0.0; color: "#18181B" }
                                    GradientStop { position: 1.0; color: "#71717A" }
                                }
                                Text {
                                    objectName: "profileInitial"
                                    anchors.centerIn: parent
                                    text: controller.initial
                                    color: "white"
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
                                color: Qt.rgba(0, 0, 0, 0.55)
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
                                    color: drawer.dark ? "#18181B" : "white"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: Rectangle {
                                    radius: 12
                                    color: drawer.dark ? "#FAFAFA" : "#18181B"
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
                                color: drawer.dark ? "#3F3F46" : "#E4E4E7"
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
                                                           : chip.active ? (drawer.dark ? "#18181B" : "white") : drawer.textColor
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
                                            color: chip.active ? (drawer.dark ? "#FAFAFA" : "#18181B") : "transparent"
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
                                FieldLabel { text: "Full Name" }
                                TextField {
                                    objectName: "fullNameInput"
                                    width: parent.width
                                    text: controller.name
                                    enabled: !controller.isSavingProfile
                                    color: drawer.textColor
                                    font.family: Theme.current.textFontFamily
                                    font.pixelSize: 14
                                    leftPadding: 40
                                    onTextEdited: controller.name = text
                                    background: Rectangle {
                                        radius: 8
                                        color: drawer.boxColor
                                        border.width: 1
                                        border.color: drawer.lineColor
                                        Text {
                                            x: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "person"
                                            font.family: "Material Icons"
                                            font.pixelSize: 18
                                            color: drawer.mutedColor
                                        }
                                    }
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
                            ActionButton {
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
                                color: drawer.dark ? "#172554" : "#EFF6FF"
                                Text {
                                    id: infoIcon
                                    x: 10
                                    y: 10
                                    text: "info"
                                    font.family: "Material Icons"
                                    font.pixelSize: 16
                                    color: drawer.dark ? "#93C5FD" : "#1D4ED8"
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
                                    color: drawer.dark ? "#BFDBFE" : "#1E3A8A"
                                }
                            }
                            ActionButton {
                                objectName: "changePasswordButton"
                                width: parent.width
                                text: "Change Password"
                                symbol: "lock"
                                busy: controller.isChangingPassword
                                onClicked: controller.changePassword()
                            }
                        }
                    }

                    // 5. Sign-out.
                    Rectangle {
                        objectName: "logoutRow"
                        width: parent.width
                        height: 64
                        radius: 12
                        color: logoutArea.containsMouse ? (drawer.dark ? "#2A1515" : "#FEF2F2") : "transparent"
                        border.width: 1
                        border.color: drawer.dark ? "#7F1D1D" : "#FECACA"

                        Text {
                            id: logoutIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "logout"
                            font.family: "Material Icons"
                            font.pixelSize: 22
                            color: "#EF4444"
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
                                color: "#EF4444"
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
                    color: "white"
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { implicitWidth: 88; implicitHeight: 38; radius: 8; color: "#DC2626" }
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
