#pragma once

#include <QtCore/QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace nimbrel::test {

// Runs a task to its end in a nested event loop and returns its value or
// rethrows its exception. (QCoro 0.8's own waitFor never returns when the
// task throws after suspending.)
namespace detail {
template <class T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>* result,
    std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result->emplace(true);
        } else {
            result->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

template <class T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto<T>(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace nimbrel::test
