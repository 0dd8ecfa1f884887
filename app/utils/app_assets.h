#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// The client's assets (fonts, logos, icons) in <data>/assets, next to the
// client library.
class AppAssets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppAssets(QString assetsDir, QObject* parent = nullptr);
    static AppAssets* create(QQmlEngine* engine, QJSEngine*);

    QString assetsDir() const { return m_dir; }
    // Absolute path of an asset, e.g. "logos/quorin-scheduler-logo-w.svg".
    Q_INVOKABLE QString path(const QString& relative) const;
    Q_INVOKABLE QUrl url(const QString& relative) const;

private:
    QString m_dir;
};

} // namespace nimbrel
