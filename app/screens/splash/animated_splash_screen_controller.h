#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// The splash's one timer. Started when the splash is first shown; when it
// fires, the splash marks itself done and signals completion, once, and only
// while it is still on screen.
class AnimatedSplashScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int delayMs READ delayMs WRITE setDelayMs NOTIFY delayMsChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

public:
    static constexpr int kDefaultDelayMs = 11200;

    explicit AnimatedSplashScreenController(QObject* parent = nullptr);

    int delayMs() const { return m_delayMs; }
    void setDelayMs(int ms);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool done() const { return m_done; }
    bool started() const { return m_timer.isActive() || m_done; }

    // Starts the timer the first time; later calls do nothing.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void delayMsChanged();
    void shownChanged();
    void doneChanged();
    void startedChanged();
    // The splash delay has passed: hand over to the application.
    void complete();

private:
    void onTimeout();

    QTimer m_timer;
    int m_delayMs = kDefaultDelayMs;
    bool m_shown = true;
    bool m_everStarted = false;
    bool m_done = false;
};

} // namespace nimbrel
