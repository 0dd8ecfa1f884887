/*
 * Signs a user in with the typed form or with credentials stored behind a biometric check, then
 * navigates by the state of the account. Attaching the root starts the check that decides whether
 * the biometric button is offered; a password sign-in may store the credentials that the biometric
 * path later reads back. Both paths share m_isSubmitting, so one runs at a time. After each wait
 * they test guarded pointers before using the page, which may be destroyed while they are
 * suspended.
 */
#include "login_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_exceptions.h"
#include "services/biometric_service.h"
#include "services/navigation_service.h"
#include "utils/logging.h"
#include "utils/toast_notification.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

namespace nimbrel {

LoginController::LoginController(QObject* parent)
    : PageController(parent)
{
}

QString LoginController::validateUsername(const QString& username)
{
    if (username.isEmpty())
        return QStringLiteral("Username is required");
    return {};
}

// Seven characters give the length message and eight pass; the character rules for new passwords
// are not applied here.
QString LoginController::validatePassword(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("Password is required");
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters");
    return {};
}

// The forced change is tested first, so it takes precedence over the start page; an empty user
// goes straight to startPage().
QString LoginController::destinationFor(const std::optional<User>& user)
{
    if (user && user->mustChangePassword)
        return QStringLiteral("/change-password");
    return AppRouter::startPage(user);
}

void LoginController::setUsername(const QString& username)
{
    if (m_username == username)
        return;
    m_username = username;
    Q_EMIT usernameChanged();
}

void LoginController::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void LoginController::rootAttached()
{
    _checkBiometrics();
}

void LoginController::login()
{
    _handleLogin();
}

void LoginController::loginWithBiometrics()
{
    _handleBiometricLogin();
}

// Asks for availability and then for the enabled state, and publishes both at once so that
// bindings never see one without the other.
QCoro::Task<> LoginController::_checkBiometrics()
{
    const auto alive = this->alive();
    BiometricService* biometrics = BiometricService::forRoot(app());
    bool available = false;
    bool enabled = false;
    try {
        auto availability = biometrics->isAvailable();
        available = co_await std::move(availability);
        if (!alive)
            co_return;
        auto enabling = biometrics->isEnabled();
        enabled = co_await std::move(enabling);
    } catch (const std::exception& e) {
        qCDebug(lcUi).noquote() << "[LoginScreen] Biometric check failed:" << failureText(e);
        // Also covers isEnabled() failing after isAvailable() said yes: clearing this one flag is
        // enough to hide the button, which needs both.
        available = false;
    }
    if (!alive)
        co_return;
    m_biometricAvailable = available;
    m_biometricEnabled = enabled;
    // Set after a failure too, so the page can tell "not known yet" from "not available".
    m_biometricChecked = true;
    Q_EMIT biometricChanged();
}

bool LoginController::_validate()
{
    const QString usernameError = validateUsername(m_username);
    const QString passwordError = validatePassword(m_password);
    if (usernameError != m_usernameError || passwordError != m_passwordError) {
        m_usernameError = usernameError;
        m_passwordError = passwordError;
        Q_EMIT errorsChanged();
    }
    return usernameError.isEmpty() && passwordError.isEmpty();
}

void LoginController::_setSubmitting(bool submitting)
{
    if (m_isSubmitting == submitting)
        return;
    m_isSubmitting = submitting;
    Q_EMIT isSubmittingChanged();
}

void LoginController::_navigateAfterSignIn()
{
    if (MyApp* root = app())
        NavigationService::forRoot(root)->navigateTo(destinationFor(root->authProvider()->user()));
}

QCoro::Task<> LoginController::_handleLogin()
{
    if (m_isSubmitting || !app() || !_validate())
        co_return;
    _setSubmitting(true);
    // Page and app are guarded separately because the remembering step below may outlive the page
    // but still needs the app.
    QPointer<LoginController> self(this);
    QPointer<MyApp> app(this->app());
    AuthProvider* auth = app->authProvider();
    BiometricService* biometrics = BiometricService::forRoot(app);
    // Local copies, because the members go with the page while enable() may still need them. The
    // same trimmed name is sent and remembered; the password stays as typed.
    const QString name = m_username.trimmed();
    const QString password = m_password;
    try {
        auto signIn = auth->login(name, password);
        co_await std::move(signIn);
        // Remember this sign-in for the biometric path. Once started this
        // finishes even when the page has gone meanwhile (the router moves a
        // signed-in user away from it), so the next opening offers it.
        if (self && app && auth->isAuthenticated()) {
            auto availability = biometrics->isAvailable();
            const bool available = co_await std::move(availability);
            // Tests only the app, not the page: nothing up to the end of this block touches a
            // member.
            if (available && app) {
                auto remember = biometrics->enable(name, password);
                co_await std::move(remember);
            }
        }
        if (self)
            self->_navigateAfterSignIn();
    } catch (const std::exception& e) {
        if (self)
            self->showError(failureText(e));
    }
    if (self)
        self->_setSubmitting(false);
}

QCoro::Task<> LoginController::_handleBiometricLogin()
{
    // The form is not validated here, as the credentials come from storage and the fields may be
    // empty.
    if (m_isSubmitting || !app())
        co_return;
    _setSubmitting(true);
    QPointer<LoginController> self(this);
    QPointer<MyApp> app(this->app());
    AuthProvider* auth = app->authProvider();
    BiometricService* biometrics = BiometricService::forRoot(app);
    try {
        // Set before authenticate() starts, so the instruction is already visible while the reader
        // waits.
        if (biometrics->needsOwnPrompt())
            _setBiometricPrompt(BiometricService::kTouchReader, BiometricService::kReason);
        auto confirm = biometrics->authenticate();
        const bool confirmed = co_await std::move(confirm);
        if (!self || !app)
            co_return;
        // Cleared before the outcome is handled, so the prompt is gone while a toast shows or the
        // sign-in request runs.
        self->_setBiometricPrompt({}, {});
        if (!confirmed) {
            const QString why = biometrics->lastFailureText();
            self->showError(why.isEmpty() ? kBiometricFailed : why);
        } else {
            auto stored = biometrics->getStoredCredentials();
            const std::optional<BiometricService::Credentials> credentials = co_await std::move(stored);
            if (!self || !app)
                co_return;
            // The user was confirmed but nothing is stored, which gets its own message instead of
            // a failed sign-in.
            if (!credentials) {
                self->showError(kNoSavedCredentials);
            } else {
                auto signIn = auth->login(credentials->nickname, credentials->password);
                co_await std::move(signIn);
                if (self && app)
                    self->_navigateAfterSignIn();
            }
        }
    } catch (const std::exception& e) {
        if (self)
            self->showError(kBiometricLoginFailedPrefix + failureText(e));
    }
    // An exception from authenticate() skips the earlier clearing, so the prompt is cleared again
    // here; when it is already empty, the call returns without a signal.
    if (self) {
        self->_setBiometricPrompt({}, {});
        self->_setSubmitting(false);
    }
}

// Prompt and detail change together under one signal, and an unchanged pair emits nothing.
void LoginController::_setBiometricPrompt(const QString& prompt, const QString& detail)
{
    if (prompt == m_biometricPrompt && detail == m_biometricPromptDetail)
        return;
    m_biometricPrompt = prompt;
    m_biometricPromptDetail = detail;
    Q_EMIT biometricPromptChanged();
}

} // namespace nimbrel
