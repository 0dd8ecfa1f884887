#pragma once

#include "platform/secure_store.h"

#include <QtCore/QString>

namespace nimbrel::host {

// The secure store through QtKeychain: libsecret on Linux, the Credential
// Manager on Windows. Entries live under one service name.
class KeychainSecureStore final : public platform::SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("zelvan-nimbrel-scheduler"));

    QString implementationName() const override;
    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    // QtKeychain's failure texts do not say that the store as a whole is
    // unusable. This names the failures that mean it (no session bus, no
    // secret service, a locked collection, no backend) and rewrites their
    // text to begin with "libsecret secure store unusable: ". Other failures
    // keep their text.
    static QString describeFailure(int keychainError, const QString& keychainText);
    static bool isUnusableStoreFailure(int keychainError, const QString& keychainText);

private:
    QString m_service;
};

} // namespace nimbrel::host
