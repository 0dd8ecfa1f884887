#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// The running program's name and version, read from the host's version block.
// A product version "1.2.12+118" reads as version "1.2.12" and build "118".
struct VersionInfo {
    QString name;
    QString version;
    QString buildNumber;

    static VersionInfo fromProductVersion(const QString& name, const QString& productVersion);
};

// The version block as QML sees it (`AppInfo.version`).
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)

public:
    explicit AppInfo(VersionInfo info, QObject* parent = nullptr);
    static AppInfo* create(QQmlEngine* engine, QJSEngine*);

    QString name() const { return m_info.name; }
    QString version() const { return m_info.version; }
    QString buildNumber() const { return m_info.buildNumber; }

private:
    VersionInfo m_info;
};

} // namespace nimbrel
