/*
 * Holds the profile sheet's state and runs its server requests as coroutines. opened() and
 * closed() each raise a generation number; an operation notes that number before it waits and
 * tests it through stillShown() afterwards, so a reply that arrives after the sheet closed or
 * reopened doesn't change the new opening. User data is read from the auth provider on demand, and
 * only the editable name is copied, when the sheet opens. Saving, uploading, changing the password
 * and switching roles report success or failure as a toast, while sign-out first waits for a
 * dialog's answer.
 */
#include "profile_drawer_controller.h"

#include "components/layout/app_layout_controller.h"

#include "image_picker.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlEngine>

#include <QCoro/QCoroSignal>

namespace nimbrel {

ProfileDrawerController::ProfileDrawerController(QObject* parent)
    : PageController(parent)
{
}

ProfileDrawerController::~ProfileDrawerController()
{
    // Set before the signal below, because a waiter may resume inside that emit while its QPointer
    // is still non-null; the flag is what tells it to stop.
    m_destroying = true;
    // A pending sign-out question is answered "no" so its waiter can end.
    if (m_awaitingLogoutAnswer)
        Q_EMIT logoutAnswered(false);
}

void ProfileDrawerController::rootAttached()
{
    connect(app()->authProvider(), &AuthProvider::changed, this, &ProfileDrawerController::userChanged);
    // Bindings evaluated before the root was attached saw no user, so they are told to read again.
    Q_EMIT userChanged();
}

void ProfileDrawerController::setPicker(ImagePicker* picker)
{
    if (m_picker == picker)
        return;
    m_picker = picker;
    Q_EMIT pickerChanged();
}

// --- rules -------------------------------------------------------------------

double ProfileDrawerController::fractionFor(bool accountExpanded, bool securityExpanded, bool calendarExpanded)
{
    // One open section is enough for 0.82, and more don't add to it; with all three closed the
    // result is 0.62.
    return accountExpanded || securityExpanded || calendarExpanded ? kOpenSectionFraction : kClosedFraction;
}

std::optional<QString> ProfileDrawerController::passwordChangeProblem(
    const QString& currentText, const QString& nextText, const QString& confirmText)
{
    // Surrounding blanks count neither for the length nor for the comparison, and
    // _changePassword() sends the same trimmed texts.
    const QString current = currentText.trimmed();
    const QString next = nextText.trimmed();
    const QString confirm = confirmText.trimmed();
    if (current.isEmpty())
        return QStringLiteral("Please enter your current password");
    if (next.isEmpty())
        return QStringLiteral("Please enter a new password");
    // The length is taken after trimming: "  Ab1!xyz " leaves 7 characters and is refused.
    if (next.size() < 8)
        return QStringLiteral("New password must be at least 8 characters");
    if (next != confirm)
        return QStringLiteral("Passwords do not match");
    const QString specials = QString::fromLatin1(kSpecialCharacters);
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool special = false;
    for (const QChar c : next) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits count, so an accented capital doesn't meet the uppercase
        // rule. One character can satisfy at most one of the four rules.
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        digit = digit || (u >= u'0' && u <= u'9');
        special = special || specials.contains(c);
    }
    // "Abcdef1!" passes, while "Abcdef1-" fails because '-' is not in kSpecialCharacters.
    if (!upper || !lower || !digit || !special)
        return QStringLiteral("Password must contain at least one uppercase letter, one lowercase letter, one number, "
                              "and one special character");
    return std::nullopt;
}

QString ProfileDrawerController::switchedRoleText(const QString& roleName)
{
    return QStringLiteral("Switched to ") + roleName + QStringLiteral(" role");
}

// --- user --------------------------------------------------------------------

bool ProfileDrawerController::hasUser() const
{
    // app() is null until a root is attached. The getters below dereference the optional user only
    // after this test, and otherwise return an empty value.
    return app() && app()->authProvider()->user().has_value();
}

QString ProfileDrawerController::userName() const
{
    return hasUser() ? app()->authProvider()->user()->name : QString();
}

QString ProfileDrawerController::email() const
{
    return hasUser() ? app()->authProvider()->user()->email : QString();
}

QString ProfileDrawerController::roleName() const
{
    return hasUser() ? app()->authProvider()->user()->roleName() : QString();
}

QStringList ProfileDrawerController::roles() const
{
    return hasUser() ? app()->authProvider()->user()->roleNames() : QStringList();
}

QString ProfileDrawerController::avatarSource() const
{
    if (!hasUser() || !app()->authProvider()->user()->avatarUrl)
        return {};
    return AppLayoutController::avatarSource(*app()->authProvider()->user()->avatarUrl, app()->apiService()).toString();
}

QString ProfileDrawerController::initial() const
{
    const QString n = userName();
    return n.isEmpty() ? QString() : n.left(1).toUpper();
}

// --- state -------------------------------------------------------------------

void ProfileDrawerController::setName(const QString& value)
{
    // An unchanged value emits nothing, so a text field that writes back what it has just read
    // doesn't start another round of updates. The password setters follow the same rule.
    if (m_name == value)
        return;
    m_name = value;
    Q_EMIT fieldsChanged();
}

void ProfileDrawerController::setCurrentPassword(const QString& value)
{
    if (m_currentPassword == value)
        return;
    m_currentPassword = value;
    Q_EMIT fieldsChanged();
}

void ProfileDrawerController::setNewPassword(const QString& value)
{
    if (m_newPassword == value)
        return;
    m_newPassword = value;
    Q_EMIT fieldsChanged();
}

void ProfileDrawerController::setConfirmPassword(const QString& value)
{
    if (m_confirmPassword == value)
        return;
    m_confirmPassword = value;
    Q_EMIT fieldsChanged();
}

// Takes the flag by reference because the four operation flags share one change signal; `flag` has
// to be one of those members for busyChanged to be right.
void ProfileDrawerController::setBusy(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    Q_EMIT busyChanged();
}

// Changing the flags and asking for a new size are separate steps: with `resize` the request goes
// out even if neither flag changed, which lets callers close a section first and resize later.
void ProfileDrawerController::setSections(bool account, bool security, bool resize)
{
    if (account != m_accountExpanded || security != m_securityExpanded) {
        m_accountExpanded = account;
        m_securityExpanded = security;
        Q_EMIT sectionsChanged();
    }
    // Comes after the flags are stored, since targetFraction() is computed from them and from the
    // calendar section.
    if (resize)
        Q_EMIT resizeRequested(targetFraction());
}

void ProfileDrawerController::opened()
{
    // Operations from an earlier opening now hold an old number and will end without touching the
    // fields reset below.
    ++m_generation;
    // Those operations also skip their own setBusy(false), so the flags have to be cleared here or
    // the controls would stay busy.
    m_isSavingProfile = m_isChangingPassword = m_isUploadingAvatar = m_isSwitchingRole = false;
    Q_EMIT busyChanged();
    m_name = userName();
    m_currentPassword.clear();
    m_newPassword.clear();
    m_confirmPassword.clear();
    m_obscureCurrent = m_obscureNew = m_obscureConfirm = true;
    Q_EMIT fieldsChanged();
    // No resize is requested while opening; the sections are only put back to closed.
    setSections(false, false, false);
    setCalendarExpanded(false, false);
    resetFeed();
    // Announced last, so whoever reacts to shownChanged finds the fresh state.
    if (!m_shown) {
        m_shown = true;
        Q_EMIT shownChanged();
    }
}

void ProfileDrawerController::closed()
{
    ++m_generation; // whatever is still running belongs to the closed sheet
    resetFeed(); // the feed's secret goes with the sheet
    if (m_shown) {
        m_shown = false;
        Q_EMIT shownChanged();
    }
}

bool ProfileDrawerController::stillShown(int generation) const
{
    // The number matters even when the sheet is visible: an operation begun at generation 3 sees 5
    // after a close and a reopen, and stops although m_shown is true again.
    return !m_destroying && m_shown && m_generation == generation && app();
}

void ProfileDrawerController::toggleAccount()
{
    setSections(!m_accountExpanded, m_securityExpanded, true);
}

void ProfileDrawerController::toggleSecurity()
{
    setSections(m_accountExpanded, !m_securityExpanded, true);
}

void ProfileDrawerController::showToast(const QString& text, bool success)
{
    if (success)
        showSuccess(text);
    else
        showError(text);
}

// --- operations ----------------------------------------------------------------

QCoro::Task<> ProfileDrawerController::_updateProfile()
{
    if (!app())
        co_return;
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        showToast(QStringLiteral("Name cannot be empty"), false);
        co_return;
    }
    // The controller may be destroyed during the wait. The QPointer then turns null, so after
    // co_await members are reached only through `self`.
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    setBusy(m_isSavingProfile, true);
    try {
        auto request = app()->apiService()->updateProfile(QJsonObject {{QStringLiteral("name"), name}});
        const QJsonObject response = co_await std::move(request);
        if (!self || !self->stillShown(generation))
            co_return;
        self->app()->authProvider()->updateUser(response.value(QStringLiteral("user")).toObject());
        self->showToast(QStringLiteral("Profile updated successfully!"), true);
        // Closes the section quietly; the size is requested only after the busy flag is cleared.
        // With the other sections closed too, that request is for 0.62.
        self->setSections(false, self->m_securityExpanded, false);
        self->setBusy(self->m_isSavingProfile, false);
        self->setSections(self->m_accountExpanded, self->m_securityExpanded, true);
    } catch (const std::exception& e) {
        // A failure that arrives too late is dropped without a toast, because the sheet it
        // concerned is gone.
        if (!self || !self->stillShown(generation))
            co_return;
        self->showToast(failureText(e), false);
        self->setBusy(self->m_isSavingProfile, false);
    }
}

QCoro::Task<> ProfileDrawerController::_uploadAvatar()
{
    if (!app() || !m_picker || m_isUploadingAvatar)
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    auto pick = m_picker->pickImage();
    const std::optional<QString> path = co_await std::move(pick);
    // No path means no picture was chosen, which ends the operation without a message.
    if (!path || !self || !self->stillShown(generation))
        co_return;

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        self->showToast(file.errorString(), false);
        co_return;
    }
    // Never read more than one byte past the limit.
    const QByteArray bytes = file.read(kMaxAvatarBytes + 1);
    // A file of exactly 10485760 bytes passes. Any larger one yields 10485761 bytes from the read
    // above and is refused without being loaded whole.
    if (!avatarSizeAllowed(bytes.size())) {
        self->showToast(QStringLiteral("Image must be less than 10MB"), false);
        co_return;
    }
    // Set only now, so a cancelled choice, an unreadable file or an oversized picture never shows
    // the upload as running.
    self->setBusy(self->m_isUploadingAvatar, true);
    try {
        auto upload = self->app()->apiService()->uploadAvatar(bytes, QFileInfo(*path).fileName());
        const QJsonObject response = co_await std::move(upload);
        if (!self || !self->stillShown(generation))
            co_return;
        AuthProvider* auth = self->app()->authProvider();
        if (auth->user()) {
            // Starts from the current user's JSON so that the other fields in it are kept and just
            // the picture address is replaced. A reply without "url" gives an undefined value, and
            // inserting that removes the key.
            QJsonObject user = auth->user()->toJson();
            user.insert(QStringLiteral("avatarUrl"), response.value(QStringLiteral("url")));
            auth->updateUser(user);
        }
        self->showToast(QStringLiteral("Avatar updated successfully!"), true);
        self->setBusy(self->m_isUploadingAvatar, false);
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation))
            co_return;
        self->showToast(failureText(e), false);
        self->setBusy(self->m_isUploadingAvatar, false);
    }
}

QCoro::Task<> ProfileDrawerController::_changePassword()
{
    if (!app())
        co_return;
    // Checked before the busy flag is set, so a refused input sends nothing and leaves no flag to
    // undo.
    if (const auto problem = passwordChangeProblem(m_currentPassword, m_newPassword, m_confirmPassword)) {
        showToast(*problem, false);
        co_return;
    }
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    setBusy(m_isChangingPassword, true);
    try {
        auto request = app()->apiService()->changePassword(QJsonObject {
            {QStringLiteral("currentPassword"), m_currentPassword.trimmed()},
            {QStringLiteral("newPassword"), m_newPassword.trimmed()},
        });
        co_await std::move(request);
        if (!self || !self->stillShown(generation))
            co_return;
        // The typed passwords are cleared only on success; after a failure they stay in the fields
        // for another try.
        self->m_currentPassword.clear();
        self->m_newPassword.clear();
        self->m_confirmPassword.clear();
        Q_EMIT self->fieldsChanged();
        self->showToast(QStringLiteral("Password changed successfully!"), true);
        self->setSections(self->m_accountExpanded, false, false);
        self->setBusy(self->m_isChangingPassword, false);
        self->setSections(self->m_accountExpanded, self->m_securityExpanded, true);
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation))
            co_return;
        self->showToast(failureText(e), false);
        self->setBusy(self->m_isChangingPassword, false);
    }
}

// The name is taken by value because the coroutine outlives the call from switchRole(); a
// reference could dangle after the first wait.
QCoro::Task<> ProfileDrawerController::_handleSwitchRole(QString roleName)
{
    // A second switch while one is running, or a role the user doesn't have, is ignored silently.
    if (!app() || m_isSwitchingRole || !roles().contains(roleName))
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    const UserRole role = userRoleFromName(roleName);
    // On success this flag stays set while the sheet is asked to close, and opened() clears it the
    // next time.
    setBusy(m_isSwitchingRole, true);
    try {
        auto request = app()->authProvider()->switchRole(role);
        co_await std::move(request);
        if (!self || !self->stillShown(generation))
            co_return;
        // Fetched before closeRequested, whose handlers may close the sheet or remove it; from
        // there on only `app` and the coroutine's own values are used.
        MyApp* app = self->app();
        Q_EMIT self->closeRequested();
        NavigationService::forRoot(app)->navigateTo(
            role == UserRole::USER ? QStringLiteral("/app/schedule") : QStringLiteral("/app/dashboard"));
        ToastNotification::forRoot(app)->show(switchedRoleText(roleName), ToastType::Success);
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation))
            co_return;
        self->showToast(failureText(e), false);
        self->setBusy(self->m_isSwitchingRole, false);
    }
}

QCoro::Task<> ProfileDrawerController::_handleLogout()
{
    // Only one question can be open at a time, so a repeated sign-out click doesn't add a second
    // waiter.
    if (!app() || m_awaitingLogoutAnswer)
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    m_awaitingLogoutAnswer = true;
    // The wait begins before the dialog is requested, so an answer given directly from that
    // signal's handler is not missed.
    auto answer = qCoro(this, &ProfileDrawerController::logoutAnswered);
    Q_EMIT logoutConfirmationRequested();
    const std::optional<bool> yes = co_await std::move(answer);
    if (!self || self->m_destroying)
        co_return;
    // Cleared before the generation test: an answer that comes after the sheet closed must still
    // free the flag, or later sign-outs would be ignored.
    self->m_awaitingLogoutAnswer = false;
    // No value counts as "no", and a "yes" meant for an earlier opening signs nobody out.
    if (!yes.value_or(false) || !self->stillShown(generation))
        co_return;
    // The guard then moves the user to the login page, which takes the sheet away.
    auto logout = self->app()->authProvider()->logout();
    co_await std::move(logout);
}

void ProfileDrawerController::answerLogout(bool yes)
{
    // Without a waiting sign-out the answer is dropped; otherwise the signal resumes
    // _handleLogout().
    if (m_awaitingLogoutAnswer)
        Q_EMIT logoutAnswered(yes);
}

} // namespace nimbrel
