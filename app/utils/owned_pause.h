#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <chrono>
#include <coroutine>
#include <utility>

namespace nimbrel {

// A pause in a coroutine that belongs to `owner`: it ends after `delay` and
// gives true, or ends at once when the owner is destroyed first and gives
// false. QCoro's sleepFor only waits for its timer's event; once the owner is
// gone and nothing runs the event loop any more (a window closing, a test
// ending), it never resumes and the coroutine's frame stays allocated for good.
//   auto pause = OwnedPause(this, std::chrono::milliseconds(100));
//   if (!co_await std::move(pause))
//       co_return; // the owner went away
class OwnedPause {
public:
    OwnedPause(QObject* owner, std::chrono::milliseconds delay)
        : m_owner(owner)
        , m_delay(delay)
    {
    }
    // Moved only before it is awaited (the timer is not running yet).
    OwnedPause(OwnedPause&& other) noexcept
        : m_owner(other.m_owner)
        , m_delay(other.m_delay)
    {
    }
    OwnedPause(const OwnedPause&) = delete;
    OwnedPause& operator=(const OwnedPause&) = delete;
    OwnedPause& operator=(OwnedPause&&) = delete;
    ~OwnedPause()
    {
        QObject::disconnect(m_destroyed);
        // Never deleted inside its own timeout: the frame that holds this
        // pause may end while the timer is still delivering it.
        if (m_inTimeout)
            m_timer->deleteLater();
        else
            delete m_timer;
    }

    bool await_ready() const noexcept { return m_owner.isNull(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            m_inTimeout = true;
            _end(true);
        });
        // The owner's QPointers are already null when it announces its end.
        m_destroyed = QObject::connect(m_owner.data(), &QObject::destroyed, m_timer, [this] { _end(false); });
        m_timer->start(m_delay);
    }
    bool await_resume() const noexcept { return m_elapsed && !m_owner.isNull(); }

private:
    void _end(bool elapsed)
    {
        if (!m_awaiting)
            return;
        m_timer->stop();
        QObject::disconnect(m_destroyed);
        m_elapsed = elapsed;
        std::exchange(m_awaiting, {}).resume(); // may end the frame, and this object with it
    }

    QPointer<QObject> m_owner;
    std::chrono::milliseconds m_delay;
    QTimer* m_timer = new QTimer;
    QMetaObject::Connection m_destroyed;
    std::coroutine_handle<> m_awaiting;
    bool m_elapsed = false;
    bool m_inTimeout = false;
};

} // namespace nimbrel
