#pragma once

#include "screens/page_controller.h"

#include "image_picker.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class MyApp;

// The profile sheet (ProfileDrawer.qml): who is signed in, role switching,
// the Account section (display name), the picture, the Security section
// (password) and sign-out. Its state lives while the sheet is open: every
// opening starts with both sections closed, the name from the current user
// and empty password fields. Each continuation checks that the same opening
// of the sheet is still shown before it touches anything.
//
// The Calendar feed section (CalendarFeedSection.qml) shows whether the
// account's private calendar feed exists, makes its address ("Create link",
// or "Renew link" after a confirmation, since a new address ends the old one),
// copies it and turns the feed off. The address holds a secret that the
// server gives only when it makes one: the sheet keeps it while it stays open
// and never logs it.
class ProfileDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool accountExpanded READ accountExpanded NOTIFY sectionsChanged)
    Q_PROPERTY(bool securityExpanded READ securityExpanded NOTIFY sectionsChanged)
    Q_PROPERTY(double targetFraction READ targetFraction NOTIFY sectionsChanged)
    Q_PROPERTY(bool isSavingProfile READ isSavingProfile NOTIFY busyChanged)
    Q_PROPERTY(bool isChangingPassword READ isChangingPassword NOTIFY busyChanged)
    Q_PROPERTY(bool isUploadingAvatar READ isUploadingAvatar NOTIFY busyChanged)
    Q_PROPERTY(bool isSwitchingRole READ isSwitchingRole NOTIFY busyChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(bool obscureCurrent MEMBER m_obscureCurrent NOTIFY fieldsChanged)
    Q_PROPERTY(bool obscureNew MEMBER m_obscureNew NOTIFY fieldsChanged)
    Q_PROPERTY(bool obscureConfirm MEMBER m_obscureConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString roleName READ roleName NOTIFY userChanged)
    Q_PROPERTY(QStringList roles READ roles NOTIFY userChanged)
    Q_PROPERTY(bool showRoleSwitch READ showRoleSwitch NOTIFY userChanged)
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY userChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY userChanged)
    Q_PROPERTY(nimbrel::ImagePicker* picker READ picker WRITE setPicker NOTIFY pickerChanged)
    Q_PROPERTY(bool calendarExpanded READ calendarExpanded NOTIFY sectionsChanged)
    Q_PROPERTY(bool feedLoading READ feedLoading NOTIFY feedChanged)
    Q_PROPERTY(bool feedKnown READ feedKnown NOTIFY feedChanged)
    Q_PROPERTY(bool feedActive READ feedActive NOTIFY feedChanged)
    Q_PROPERTY(bool feedBusy READ feedBusy NOTIFY feedChanged)
    Q_PROPERTY(QString feedError READ feedError NOTIFY feedChanged)
    Q_PROPERTY(QString feedStatusText READ feedStatusText NOTIFY feedChanged)
    Q_PROPERTY(QString feedUrl READ feedUrl NOTIFY feedChanged)
    Q_PROPERTY(QString feedCreateText READ feedCreateText NOTIFY feedChanged)

public:
    static constexpr double kClosedFraction = 0.62;
    static constexpr double kOpenSectionFraction = 0.82;
    static constexpr double kMinFraction = 0.40;
    static constexpr double kMaxFraction = 0.90;
    static constexpr int kResizeMs = 350;
    static constexpr qint64 kMaxAvatarBytes = 10485760; // 10 MiB
    static constexpr const char* kSpecialCharacters = "@$!%*?&#";

    explicit ProfileDrawerController(QObject* parent = nullptr);
    ~ProfileDrawerController() override;

    // The root whose services the sheet uses (QML: the engine's root).

    // --- rules -----------------------------------------------------------
    // The sheet's size for the open sections.
    static double fractionFor(bool accountExpanded, bool securityExpanded, bool calendarExpanded = false);
    // The Calendar feed section's line on the feed: none, or on since the day its address was made.
    static QString feedStatusFor(bool active, const std::optional<QDateTime>& createdAt);
    // The failure text of a password change, checked in order on the trimmed texts; nothing when it may be sent.
    static std::optional<QString> passwordChangeProblem(
        const QString& current, const QString& next, const QString& confirm);
    // Whether a picture of `bytes` bytes may be uploaded.
    static bool avatarSizeAllowed(qint64 bytes) { return bytes <= kMaxAvatarBytes; }
    // The toast after switching to `roleName`.
    static QString switchedRoleText(const QString& roleName);

    bool shown() const { return m_shown; }
    bool accountExpanded() const { return m_accountExpanded; }
    bool securityExpanded() const { return m_securityExpanded; }
    double targetFraction() const { return fractionFor(m_accountExpanded, m_securityExpanded, m_calendarExpanded); }
    bool isSavingProfile() const { return m_isSavingProfile; }
    bool isChangingPassword() const { return m_isChangingPassword; }
    bool isUploadingAvatar() const { return m_isUploadingAvatar; }
    bool isSwitchingRole() const { return m_isSwitchingRole; }
    QString name() const { return m_name; }
    QString currentPassword() const { return m_currentPassword; }
    QString newPassword() const { return m_newPassword; }
    QString confirmPassword() const { return m_confirmPassword; }
    void setName(const QString& value);
    void setCurrentPassword(const QString& value);
    void setNewPassword(const QString& value);
    void setConfirmPassword(const QString& value);

    bool hasUser() const;
    QString userName() const;
    QString email() const;
    QString roleName() const;
    QStringList roles() const;
    bool showRoleSwitch() const { return roles().size() > 1; }
    QString avatarSource() const;
    QString initial() const;

    ImagePicker* picker() const { return m_picker; }
    void setPicker(ImagePicker* picker);

    bool calendarExpanded() const { return m_calendarExpanded; }
    bool feedLoading() const { return m_feedLoading; }
    // Whether the server has said if there is a feed (this opening of the sheet).
    bool feedKnown() const { return m_feedKnown; }
    bool feedActive() const { return m_feedActive; }
    // Making, renewing or ending the address is under way.
    bool feedBusy() const { return m_feedBusy; }
    QString feedError() const { return m_feedError; }
    QString feedStatusText() const;
    // The address with its secret, only after this opening of the sheet made it.
    QString feedUrl() const { return m_feedUrl; }
    // "Create link", or "Renew link" while there is a feed.
    QString feedCreateText() const;

    // The sheet opened: a fresh state. / The sheet went away.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void closed();
    Q_INVOKABLE void toggleAccount();
    Q_INVOKABLE void toggleSecurity();
    // Opening the section asks the server about the feed the first time.
    Q_INVOKABLE void toggleCalendar();

    // The operations, awaitable from C++ ...
    QCoro::Task<> _updateProfile();
    QCoro::Task<> _uploadAvatar();
    QCoro::Task<> _changePassword();
    QCoro::Task<> _handleSwitchRole(QString roleName);
    QCoro::Task<> _handleLogout();
    QCoro::Task<> _loadCalendarFeed();
    QCoro::Task<> _createCalendarFeed();
    QCoro::Task<> _turnOffCalendarFeed();
    // ... and started from the sheet's controls.
    Q_INVOKABLE void saveProfile() { _updateProfile(); }
    Q_INVOKABLE void uploadAvatar() { _uploadAvatar(); }
    Q_INVOKABLE void changePassword() { _changePassword(); }
    Q_INVOKABLE void switchRole(const QString& roleName) { _handleSwitchRole(roleName); }
    Q_INVOKABLE void logout() { _handleLogout(); }
    // The sign-out dialog's answer.
    Q_INVOKABLE void answerLogout(bool yes);
    // "Retry" after a failed look at the feed.
    Q_INVOKABLE void reloadCalendarFeed() { _loadCalendarFeed(); }
    // "Create link"; with a feed ("Renew link") it asks first (renewConfirmationRequested).
    Q_INVOKABLE void createFeedLink();
    // The renewal dialog's "Renew link".
    Q_INVOKABLE void confirmRenewFeedLink() { _createCalendarFeed(); }
    // The address onto the clipboard.
    Q_INVOKABLE void copyFeedLink();
    Q_INVOKABLE void turnOffFeed() { _turnOffCalendarFeed(); }

Q_SIGNALS:
    void shownChanged();
    void sectionsChanged();
    void busyChanged();
    void fieldsChanged();
    void userChanged();
    void pickerChanged();
    // The sheet should move to `fraction` (350 ms, fast-in slow-out).
    void resizeRequested(double fraction);
    // The sheet should close.
    void closeRequested();
    // The sign-out dialog should be shown; answerLogout() answers it.
    void logoutConfirmationRequested();
    void logoutAnswered(bool yes);
    void feedChanged();
    // A new address would end the current one: the sheet should ask first.
    void renewConfirmationRequested();

protected:
    void rootAttached() override;

private:
    // True while the opening `generation` of the sheet is still shown.
    bool stillShown(int generation) const;
    void setBusy(bool& flag, bool value);
    void setSections(bool account, bool security, bool resize);
    void setCalendarExpanded(bool expanded, bool resize);
    void resetFeed();
    void showToast(const QString& text, bool success);

    QPointer<ImagePicker> m_picker;
    bool m_shown = false;
    int m_generation = 0;
    bool m_destroying = false;
    bool m_awaitingLogoutAnswer = false;
    bool m_accountExpanded = false;
    bool m_securityExpanded = false;
    bool m_isSavingProfile = false;
    bool m_isChangingPassword = false;
    bool m_isUploadingAvatar = false;
    bool m_isSwitchingRole = false;
    QString m_name;
    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_obscureCurrent = true;
    bool m_obscureNew = true;
    bool m_obscureConfirm = true;
    bool m_calendarExpanded = false;
    bool m_feedLoading = false;
    bool m_feedKnown = false;
    bool m_feedActive = false;
    bool m_feedBusy = false;
    std::optional<QDateTime> m_feedCreatedAt;
    QString m_feedError;
    QString m_feedUrl;
    int m_feedLoads = 0; // the newest look at the feed wins
};

} // namespace nimbrel
