#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class MyApp;
class PreferenceStore;
namespace platform {
class LocalAuthentication;
class SecureStore;
} // namespace platform

// Biometric sign-in: keeps the name and password of the last successful
// password sign-in so that the login page can sign the user in again once the
// operating system has confirmed the user.
//
// `biometric_enabled` lives in the preference store; the name and password
// live only in the secure credential store. There is no fall-back for those
// two: when the secure store cannot be used, biometric sign-in is not offered.
// Nothing here ever deletes the entries (signing out keeps them), and no
// value is ever logged.
//
// Every operation answers without failing, except that `isAvailable` lets a
// failure that is not the platform's own pass to the caller.
class BiometricService : public QObject {
    Q_OBJECT

public:
    static inline const QString kEnabledKey = QStringLiteral("biometric_enabled");
    static inline const QString kNicknameKey = QStringLiteral("biometric_nickname");
    static inline const QString kPasswordKey = QStringLiteral("biometric_password");
    static inline const QString kReason = QStringLiteral("Authenticate to access Quorin Scheduler");
    // What the user must do while a system without a prompt of its own waits.
    static inline const QString kTouchReader = QStringLiteral("Touch the fingerprint reader");
    static inline const QString kNotEnrolled
        = QStringLiteral("No fingerprint is enrolled on this computer. Enrol a finger in the system settings, "
                         "then try again.");

    struct Credentials {
        QString nickname;
        QString password;
        bool operator==(const Credentials&) const = default;
    };

    // Any of the three may be null: no local authentication (biometrics are
    // unavailable), no secure store (nothing is ever enabled), no preferences.
    BiometricService(platform::LocalAuthentication* localAuth, platform::SecureStore* secure,
        PreferenceStore* preferences, QObject* parent);

    // The root's service, created on first use over the root's facilities.
    static BiometricService* forRoot(MyApp* app);

    // The device can check biometrics, or else supports local authentication
    // at all. A platform failure answers false.
    QCoro::Task<bool> isAvailable();
    // `biometric_enabled` is true and both secure entries are present.
    QCoro::Task<bool> isEnabled();
    // Remembers a successful password sign-in. Failures are ignored.
    QCoro::Task<> enable(QString nickname, QString password);
    // The system's confirmation prompt, biometric methods only.
    QCoro::Task<bool> authenticate();
    // Why the last `authenticate` answered false, when the user can do
    // something about it (no finger enrolled); empty otherwise.
    QString lastFailureText() const { return m_lastFailureText; }
    // The system shows no prompt of its own: the screen must say what to do.
    bool needsOwnPrompt() const;
    // The remembered pair, or none when an entry is missing or unreadable.
    QCoro::Task<std::optional<Credentials>> getStoredCredentials();

private:
    platform::LocalAuthentication* m_localAuth;
    platform::SecureStore* m_secure;
    PreferenceStore* m_preferences;
    QString m_lastFailureText;
};

} // namespace nimbrel
