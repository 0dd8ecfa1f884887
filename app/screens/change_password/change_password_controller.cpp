/*
 * Runs the change-password page: the setters store the two typed texts, submit() checks them and
 * sends one request, and logOut() ends the session instead. Both actions are coroutines that go on
 * after the network answers, so each takes an alive token before its first co_await and tests it
 * before touching the page again. m_isSubmitting is the lock they share: it is set once validation
 * has passed, and until the request ends it turns away a second submit as well as a log-out.
 */
#include "change_password_controller.h"

#include "my_app.h"
#include "password_requirements.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlEngine>

namespace nimbrel {

ChangePasswordController::ChangePasswordController(QObject* parent)
    : PageController(parent)
{
}

void ChangePasswordController::setNewPassword(const QString& password)
{
    if (m_newPassword == password)
        return;
    m_newPassword = password;
    Q_EMIT newPasswordChanged();
}

void ChangePasswordController::setConfirmation(const QString& confirmation)
{
    if (m_confirmation == confirmation)
        return;
    m_confirmation = confirmation;
    Q_EMIT confirmationChanged();
}

// Evaluates the typed text afresh on each read, so the rows follow newPasswordChanged without
// stored state. For example, "abc" gives "met" for the lowercase row and "unmet" for the other
// four.
QVariantList ChangePasswordController::requirements() const
{
    QVariantList rows;
    const bool typed = !m_newPassword.isEmpty();
    const auto evaluated = PasswordRequirements::evaluate(m_newPassword);
    for (const auto& requirement : evaluated) {
        const QString state = !typed ? QStringLiteral("pending")
            : requirement.met        ? QStringLiteral("met")
                                     : QStringLiteral("unmet");
        rows << QVariantMap {{QStringLiteral("text"), requirement.text}, {QStringLiteral("state"), state}};
    }
    return rows;
}

void ChangePasswordController::toggleObscureNew()
{
    m_obscureNew = !m_obscureNew;
    Q_EMIT obscureChanged();
}

void ChangePasswordController::toggleObscureConfirm()
{
    m_obscureConfirm = !m_obscureConfirm;
    Q_EMIT obscureChanged();
}

void ChangePasswordController::submit()
{
    _handleSubmit();
}

void ChangePasswordController::logOut()
{
    _handleLogout();
}

bool ChangePasswordController::_validate()
{
    const QString newError = PasswordRequirements::validateNewPassword(m_newPassword);
    const QString confirmError = PasswordRequirements::validateConfirmation(m_confirmation, m_newPassword);
    // The two errors share one signal, so they are compared and stored as a pair; pressing again
    // with the same mistakes emits nothing.
    if (newError != m_newPasswordError || confirmError != m_confirmationError) {
        m_newPasswordError = newError;
        m_confirmationError = confirmError;
        Q_EMIT errorsChanged();
    }
    return newError.isEmpty() && confirmError.isEmpty() && PasswordRequirements::allMet(m_newPassword);
}

void ChangePasswordController::_setSubmitting(bool submitting)
{
    if (m_isSubmitting == submitting)
        return;
    m_isSubmitting = submitting;
    Q_EMIT isSubmittingChanged();
}

QCoro::Task<> ChangePasswordController::_handleSubmit()
{
    // The order matters: while a request is running, or with no root attached, _validate() is not
    // reached and the errors on show stay as they are.
    if (m_isSubmitting || !app() || !_validate())
        co_return;
    _setSubmitting(true);
    const auto alive = this->alive();
    MyApp* root = app();
    // The body is filled before the wait, so typing during the request does not change what is
    // sent.
    QJsonObject body {{QStringLiteral("currentPassword"), root->config().initialUserPassword()},
        {QStringLiteral("newPassword"), m_newPassword}};
    try {
        auto send = root->apiService()->post(kChangePasswordPath, body);
        co_await std::move(send);
        if (alive) {
            AuthProvider* auth = root->authProvider();
            auth->clearMustChangePassword();
            showSuccess(kSuccess);
            NavigationService::forRoot(root)->navigateTo(AppRouter::startPage(auth->user()));
        }
    } catch (const std::exception& e) {
        if (alive)
            showError(failureText(e));
    }
    // Reached after success and after a caught failure alike, since the catch block does not
    // return; otherwise the page would stay locked.
    if (alive)
        _setSubmitting(false);
}

QCoro::Task<> ChangePasswordController::_handleLogout()
{
    if (!app() || m_isSubmitting)
        co_return;
    const auto alive = this->alive();
    MyApp* root = app();
    auto signOut = root->authProvider()->logout();
    co_await std::move(signOut);
    if (alive)
        NavigationService::forRoot(root)->navigateTo(QStringLiteral("/login"));
}

} // namespace nimbrel
