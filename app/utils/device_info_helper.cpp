#include "device_info_helper.h"

#include "my_app.h"
#include "root_owned.h"
#include "text_exception.h"
#include "utils/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <string>
#endif

namespace nimbrel {

namespace {

struct Details {
    QString computerName;
    int numberOfCores = 0;
    qint64 memoryMegabytes = 0;
    QString productName;
    QString displayVersion;
};

#ifdef Q_OS_WIN
QString registryText(const wchar_t* name)
{
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS
        || size == 0)
        return {};
    std::wstring buffer(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(buffer.c_str());
}

Details readDetails(const DeviceInfoHelper::Sources&)
{
    Details d;
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD nameLength = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &nameLength))
        throw TextException(QStringLiteral("GetComputerNameW failed with error %1").arg(GetLastError()));
    d.computerName = QString::fromWCharArray(name, static_cast<qsizetype>(nameLength));

    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    d.numberOfCores = static_cast<int>(system.dwNumberOfProcessors);

    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof(memory);
    if (!GlobalMemoryStatusEx(&memory))
        throw TextException(QStringLiteral("GlobalMemoryStatusEx failed with error %1").arg(GetLastError()));
    d.memoryMegabytes = static_cast<qint64>(memory.ullTotalPhys / (1024 * 1024));

    d.productName = registryText(L"ProductName");
    if (d.productName.isEmpty())
        throw TextException(QStringLiteral("The Windows product name could not be read"));
    d.displayVersion = registryText(L"DisplayVersion");
    if (d.displayVersion.isEmpty())
        d.displayVersion = registryText(L"ReleaseId"); // before Windows 10 20H2
    return d;
}
#else
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TextException(QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

Details readDetails(const DeviceInfoHelper::Sources& sources)
{
    Details d;
    d.computerName = QSysInfo::machineHostName();
    d.numberOfCores = QThread::idealThreadCount();

    const auto memory = DeviceInfoHelper::memTotalMegabytes(readAll(sources.meminfo));
    if (!memory)
        throw TextException(QStringLiteral("%1 has no MemTotal line").arg(sources.meminfo));
    d.memoryMegabytes = *memory;

    QByteArray osRelease;
    for (const QString& path : sources.osRelease) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            osRelease = file.readAll();
            break;
        }
    }
    d.productName = DeviceInfoHelper::osReleaseValue(osRelease, "PRETTY_NAME");
    if (d.productName.isEmpty())
        d.productName = QSysInfo::prettyProductName();
    d.displayVersion = DeviceInfoHelper::osReleaseValue(osRelease, "VERSION_ID");
    if (d.displayVersion.isEmpty())
        d.displayVersion = QSysInfo::kernelVersion();
    return d;
}
#endif

} // namespace

DeviceInfoHelper::DeviceInfoHelper(VersionInfo version, QObject* parent)
    : QObject(parent)
    , m_version(std::move(version))
{
}

DeviceInfoHelper* DeviceInfoHelper::create(QQmlEngine* engine, QJSEngine*)
{
    auto* app = MyApp::of(engine);
    return MyApp::exposeToQml(engine, rootOwned<DeviceInfoHelper>(app, app->version()));
}

QJsonObject DeviceInfoHelper::getDeviceInfo() const
{
    return getDeviceInfo(m_version, Sources());
}

QJsonObject DeviceInfoHelper::getDeviceInfo(const VersionInfo& version, const Sources& sources)
{
    QJsonObject info {
        {QStringLiteral("appName"), version.name},
        {QStringLiteral("appVersion"), version.version},
        {QStringLiteral("buildNumber"), version.buildNumber},
        {QStringLiteral("platform"), platformName()},
    };
    try {
        const Details d = readDetails(sources);
        info.insert(QStringLiteral("computerName"), d.computerName);
        info.insert(QStringLiteral("numberOfCores"), d.numberOfCores);
        info.insert(QStringLiteral("systemMemoryInMegabytes"), d.memoryMegabytes);
        info.insert(QStringLiteral("productName"), d.productName);
        info.insert(QStringLiteral("displayVersion"), d.displayVersion);
    } catch (const std::exception& e) {
        qCDebug(lcFiles).noquote() << "[DeviceInfoHelper] Device details could not be read:"
                                   << QString::fromUtf8(e.what());
        info.insert(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
    return info;
}

QString DeviceInfoHelper::platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("WINDOWS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("LINUX");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("MACOS");
#else
    return QStringLiteral("UNKNOWN");
#endif
}

std::optional<qint64> DeviceInfoHelper::memTotalMegabytes(const QByteArray& meminfo)
{
    // "MemTotal:       16314336 kB"
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        const QList<QByteArray> fields = line.mid(9).simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            return std::nullopt;
        const QByteArray unit = fields.value(1).toLower();
        if (unit == "kb")
            return value / 1024;
        if (unit.isEmpty()) // a plain number of bytes
            return value / (1024 * 1024);
        return std::nullopt;
    }
    return std::nullopt;
}

QString DeviceInfoHelper::osReleaseValue(const QByteArray& osRelease, const QByteArray& key)
{
    const QByteArray prefix = key + '=';
    for (const QByteArray& raw : osRelease.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // Shell-style escapes of quotes, backslashes, dollars and backticks.
        QByteArray unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == '\\' && i + 1 < value.size())
                ++i;
            unescaped.append(value.at(i));
        }
        return QString::fromUtf8(unescaped);
    }
    return {};
}

} // namespace nimbrel
