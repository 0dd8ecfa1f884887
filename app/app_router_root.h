#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// The only child of the root: shows the splash until it completes, then the
// routed application, for the rest of the process.
class AppRouterRoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showSplash READ showSplash NOTIFY showSplashChanged)
    Q_PROPERTY(int splashDelayMs READ splashDelayMs CONSTANT)
    Q_PROPERTY(QString applicationTitle READ applicationTitle CONSTANT)

public:
    explicit AppRouterRoot(std::chrono::milliseconds splashDelay, QObject* parent = nullptr);
    static AppRouterRoot* create(QQmlEngine* engine, QJSEngine*);

    bool showSplash() const { return m_showSplash; }
    int splashDelayMs() const { return static_cast<int>(m_splashDelay.count()); }
    // The toolkit's application title. The desktop window keeps the host's title.
    static QString applicationTitle();

    // Replaces the splash by the routed application; once, never back.
    Q_INVOKABLE void _onSplashComplete();

Q_SIGNALS:
    void showSplashChanged();

private:
    std::chrono::milliseconds m_splashDelay;
    bool m_showSplash = true;
};

} // namespace nimbrel
