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
    : QObject(parent)
{
}

void ChangePasswordController::componentComplete()
{
    if (QQmlEngine* engine = qmlEngine(this))
        m_app = MyApp::of(engine);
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
    if (m_isSubmitting || !m_app || !_validate())
        co_return;
    _setSubmitting(true);
    QPointer<ChangePasswordController> self(this);
    QPointer<MyApp> app(m_app);
    QJsonObject body {{QStringLiteral("currentPassword"), app->config().initialUserPassword()},
        {QStringLiteral("newPassword"), m_newPassword}};
    try {
        auto send = app->apiService()->post(kChangePasswordPath, body);
        co_await std::move(send);
        if (self && app) {
            AuthProvider* auth = app->authProvider();
            auth->clearMustChangePassword();
            ToastNotification::forRoot(app)->show(kSuccess, ToastType::Success);
            NavigationService::forRoot(app)->navigateTo(AppRouter::startPage(auth->user()));
        }
    } catch (const std::exception& e) {
        if (self && app) {
            const auto* client = dynamic_cast<const ClientException*>(&e);
            ToastNotification::forRoot(app)->show(
                client ? client->text() : QString::fromUtf8(e.what()), ToastType::Error);
        }
    }
    if (self)
        self->_setSubmitting(false);
}

QCoro::Task<> ChangePasswordController::_handleLogout()
{
    if (!m_app || m_isSubmitting)
        co_return;
    QPointer<ChangePasswordController> self(this);
    QPointer<MyApp> app(m_app);
    auto signOut = app->authProvider()->logout();
    co_await std::move(signOut);
    if (self && app)
        NavigationService::forRoot(app)->navigateTo(QStringLiteral("/login"));
}

} // namespace nimbrel
