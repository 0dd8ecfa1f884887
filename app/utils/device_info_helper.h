#pragma once

#include "version_info.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// Where the Linux details come from; tests point these elsewhere.
struct DeviceInfoSources {
    QString meminfo = QStringLiteral("/proc/meminfo");
    QStringList osRelease {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
};

// Facts about the program and the machine for support tickets:
// appName, appVersion, buildNumber (the version block), platform ("LINUX",
// "WINDOWS"), and the details computerName, numberOfCores,
// systemMemoryInMegabytes, productName, displayVersion — or, when the
// details cannot be read, `error` with the reason instead of those five.
class DeviceInfoHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Sources = DeviceInfoSources;

    explicit DeviceInfoHelper(VersionInfo version, QObject* parent = nullptr);
    static DeviceInfoHelper* create(QQmlEngine* engine, QJSEngine*);

    Q_INVOKABLE QJsonObject getDeviceInfo() const;
    static QJsonObject getDeviceInfo(const VersionInfo& version, const Sources& sources);

    // "LINUX", "WINDOWS", "MACOS" or "UNKNOWN".
    static QString platformName();
    // MemTotal of a /proc/meminfo text in megabytes.
    static std::optional<qint64> memTotalMegabytes(const QByteArray& meminfo);
    // The value of KEY=value in an os-release text, without quotes.
    static QString osReleaseValue(const QByteArray& osRelease, const QByteArray& key);

private:
    VersionInfo m_version;
};

} // namespace nimbrel
