#pragma once

#include "screens/page_controller.h"

#include "models/user.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class MyApp;

// The sign-in page's state and rules: the form with its validators (checked
// when "Login" is pressed, never while typing), sign-in with a password or
// with the credentials kept for biometric sign-in, the toasts, and where the
// user goes afterwards. The page only lays this out.
class LoginController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool biometricAvailable READ biometricAvailable NOTIFY biometricChanged)
    Q_PROPERTY(bool biometricEnabled READ biometricEnabled NOTIFY biometricChanged)
    Q_PROPERTY(bool showBiometricButton READ showBiometricButton NOTIFY biometricChanged)
    Q_PROPERTY(bool biometricChecked READ biometricChecked NOTIFY biometricChanged)
    Q_PROPERTY(QString usernameHint READ usernameHint CONSTANT)
    // While a system without a prompt of its own waits for a finger: what to
    // do ("Touch the fingerprint reader") and why; both empty otherwise.
    Q_PROPERTY(QString biometricPrompt READ biometricPrompt NOTIFY biometricPromptChanged)
    Q_PROPERTY(QString biometricPromptDetail READ biometricPromptDetail NOTIFY biometricPromptChanged)

public:
    static inline const QString kPasswordHint = QStringLiteral("Enter your password");
    static inline const QString kBiometricFailed = QStringLiteral("Biometric authentication failed");
    static inline const QString kNoSavedCredentials
        = QStringLiteral("No saved credentials. Please login with password first.");
    static inline const QString kBiometricLoginFailedPrefix = QStringLiteral("Biometric login failed: ");

    explicit LoginController(QObject* parent = nullptr);

    // The form's validators; an empty text means the field is fine.
    static QString validateUsername(const QString& username);
    static QString validatePassword(const QString& password);
    // Where a user goes after signing in: the change-password page while the
    // account must change its password, else the start page of the role.
    static QString destinationFor(const std::optional<User>& user);

    QString username() const { return m_username; }
    void setUsername(const QString& username);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool biometricAvailable() const { return m_biometricAvailable; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    bool showBiometricButton() const { return m_biometricAvailable && m_biometricEnabled; }
    bool biometricChecked() const { return m_biometricChecked; }
    QString usernameHint() const { return QStringLiteral("jane.doe"); }
    QString biometricPrompt() const { return m_biometricPrompt; }
    QString biometricPromptDetail() const { return m_biometricPrompt.isEmpty() ? QString() : m_biometricPromptDetail; }

    // "Login" and the biometric button.
    Q_INVOKABLE void login();
    Q_INVOKABLE void loginWithBiometrics();

    // The two sign-in paths; they end when the sign-in has been handled.
    QCoro::Task<> _handleLogin();
    QCoro::Task<> _handleBiometricLogin();

Q_SIGNALS:
    void usernameChanged();
    void passwordChanged();
    void errorsChanged();
    void isSubmittingChanged();
    void biometricChanged();
    void biometricPromptChanged();

protected:
    void rootAttached() override;

private:
    QCoro::Task<> _checkBiometrics();
    bool _validate();
    void _setSubmitting(bool submitting);
    void _setBiometricPrompt(const QString& prompt, const QString& detail);
    void _navigateAfterSignIn();

    QString m_username;
    QString m_password;
    QString m_usernameError;
    QString m_passwordError;
    bool m_isSubmitting = false;
    bool m_biometricAvailable = false;
    bool m_biometricEnabled = false;
    bool m_biometricChecked = false;
    QString m_biometricPrompt;
    QString m_biometricPromptDetail;
};

} // namespace nimbrel
