#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <optional>

namespace nimbrel::test {

struct DemoAccount {
    QString name;
    QString password;
};

// The accounts file a server started with `--seed-demo` writes into its data folder.
inline QString demoAccountsFile(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("demo-accounts.json"));
}

// The one the run command's server writes.
inline QString defaultDemoAccountsFile()
{
    return demoAccountsFile(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))
        + QStringLiteral("/nimbrel-server-demo"));
}

// Sign-in name -> account, as `--seed-demo` lists them; nothing when the file cannot be read.
inline std::optional<QHash<QString, DemoAccount>> readDemoAccounts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, DemoAccount> accounts;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("email")).toString();
        accounts.insert(name, {name, o.value(QStringLiteral("password")).toString()});
    }
    return accounts;
}

// The accounts of a demo server's data folder; none when the file cannot be read.
inline QHash<QString, DemoAccount> demoAccountsOf(const QString& dataDir)
{
    return readDemoAccounts(demoAccountsFile(dataDir)).value_or(QHash<QString, DemoAccount>());
}

// One account's password from a demo server's data folder; empty when it is not there.
inline QString demoPassword(const QString& dataDir, const QString& name)
{
    return demoAccountsOf(dataDir).value(name).password;
}

} // namespace nimbrel::test
