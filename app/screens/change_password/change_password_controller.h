#pragma once

#include "screens/page_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

class MyApp;

// The change-password page's state and rules: the new password with its live
// requirement list, the confirmation, the eye buttons, the validators
// (checked when "Set Password" is pressed), the one request per press, and
// "Log out". The page only lays this out.
class ChangePasswordController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY errorsChanged)
    Q_PROPERTY(bool obscureNew READ obscureNew NOTIFY obscureChanged)
    Q_PROPERTY(bool obscureConfirm READ obscureConfirm NOTIFY obscureChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    // One entry per requirement, in order: {text, state}, where state is
    // "pending" while nothing is typed, then "met" or "unmet".
    Q_PROPERTY(QVariantList requirements READ requirements NOTIFY newPasswordChanged)

public:
    static inline const QString kChangePasswordPath = QStringLiteral("/api/auth/me/change-password");
    static inline const QString kSuccess = QStringLiteral("Password set successfully");

    explicit ChangePasswordController(QObject* parent = nullptr);

    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& password);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString& confirmation);
    QString newPasswordError() const { return m_newPasswordError; }
    QString confirmationError() const { return m_confirmationError; }
    bool obscureNew() const { return m_obscureNew; }
    bool obscureConfirm() const { return m_obscureConfirm; }
    bool isSubmitting() const { return m_isSubmitting; }
    QVariantList requirements() const;

    Q_INVOKABLE void toggleObscureNew();
    Q_INVOKABLE void toggleObscureConfirm();
    // "Set Password" and "Log out".
    Q_INVOKABLE void submit();
    Q_INVOKABLE void logOut();

    QCoro::Task<> _handleSubmit();
    QCoro::Task<> _handleLogout();

Q_SIGNALS:
    void newPasswordChanged();
    void confirmationChanged();
    void errorsChanged();
    void obscureChanged();
    void isSubmittingChanged();

private:
    bool _validate();
    void _setSubmitting(bool submitting);

    QString m_newPassword;
    QString m_confirmation;
    QString m_newPasswordError;
    QString m_confirmationError;
    bool m_obscureNew = true;
    bool m_obscureConfirm = true;
    bool m_isSubmitting = false;
};

} // namespace nimbrel
