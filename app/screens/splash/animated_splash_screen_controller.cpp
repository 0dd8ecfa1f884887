/*
 * Runs a one-shot delay and reports completion once; a timeout that finds the splash hidden
 * completes nothing, and start cannot run the timer a second time.
 */
#include "animated_splash_screen_controller.h"

namespace nimbrel {

AnimatedSplashScreenController::AnimatedSplashScreenController(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimatedSplashScreenController::onTimeout);
}

void AnimatedSplashScreenController::setDelayMs(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_delayMs)
        return;
    m_delayMs = ms;
    Q_EMIT delayMsChanged();
}

void AnimatedSplashScreenController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void AnimatedSplashScreenController::start()
{
    if (m_everStarted)
        return;
    m_everStarted = true;
    // The delay is read here, so a later setDelayMs does not alter a running wait.
    m_timer.start(m_delayMs);
    Q_EMIT startedChanged();
}

void AnimatedSplashScreenController::onTimeout()
{
    if (m_done || !m_shown)
        return;
    // Set before the signals, so their handlers already see done() as true.
    m_done = true;
    Q_EMIT doneChanged();
    Q_EMIT complete();
}

} // namespace nimbrel
