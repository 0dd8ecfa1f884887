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

// The accounts file the run command's server writes into its data folder.
inline QString defaultDemoAccountsFile()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")))
        .filePath(QStringLiteral("nimbrel-server-demo/demo-accounts.json"));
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

} // namespace nimbrel::test
