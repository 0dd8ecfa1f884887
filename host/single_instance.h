#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace nimbrel::host {

// Makes sure only one copy of the program runs per user.
//
// The first copy holds the lock for its whole life and, once its window is
// on screen, answers "come to the front" requests. A second copy finds the
// lock taken, asks the first to come forward and ends; when the first is
// still starting (no window yet), the second ends without showing anything.
class SingleInstance {
public:
    enum class Role { Primary, Secondary };

    // `name` identifies the program ("ZelvanNimbrelSchedulerSingleInstanceMutex").
    static std::unique_ptr<SingleInstance> create(const QString& name);

    virtual ~SingleInstance() = default;

    // Takes the lock when it is free. Works before any GUI object exists.
    virtual Role acquire() = 0;
    // Secondary only: asks the first copy to bring its window to the front.
    // False when the first copy has no window yet or could not be reached.
    virtual bool activateRunning() = 0;
    // Primary only: from now on, requests from later copies call `onActivate`.
    virtual bool listen(std::function<void()> onActivate) = 0;
    // A human-readable note on where the lock lives (diagnostics).
    virtual QString describe() const = 0;
};

} // namespace nimbrel::host
