#pragma once

// Reading records from ApiService's answers; included by the area files that
// return records.

#include "api_exceptions.h"
#include "api_service.h"
#include "models/json_bytes.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <variant>

namespace nimbrel {

// Reads a successful answer into records. `fromBytes` and `fromObject` apply
// the same record rules to the two sources (json_source.h). The bytes are read
// directly when decodeBody would read them as UTF-8 and simdjson takes them
// whole as one object. Whenever that reading does not settle the answer —
// bytes simdjson refuses, a key given twice, or any reading failure (with
// several faulty keys the byte order may meet another one first than
// QJsonObject's sorted order) — the same bytes go through _handleResponse and
// `fromObject`, so results, failures and their texts are exactly those of the
// QJsonObject path. Failures are rare; they cost one more parse.
template <class FromBytes, class FromObject>
auto readAnswerRecords(
    const QByteArray& contentType, const QByteArray& body, FromBytes&& fromBytes, FromObject&& fromObject)
{
    if (ApiService::isUtf8Body(contentType)) {
        JsonBytesDocument document;
        if (document.parse(body) && document.root().isObject()) {
            try {
                return fromBytes(document.root());
            } catch (const ClientException&) {
            } catch (const JsonBytesDeclined&) {
            }
        }
    }
    return fromObject(ApiService::_handleResponse(200, contentType, body));
}

// Bodies from this size on are read on a worker thread: thousands of records
// take tens of milliseconds, which would hold up the window's frames. Smaller
// ones are read at once (a thread hop would cost more than the reading).
inline constexpr qsizetype kReadOffThreadFrom = 256 * 1024;

// Runs `read` (a function of no arguments returning records) on the thread
// pool when `bodySize` is large, on the calling thread otherwise; a failure
// is thrown to the caller either way. `read` must touch nothing but what it
// holds (the answer's bytes by value).
template <class Read> QCoro::Task<std::invoke_result_t<Read>> readRecords(qsizetype bodySize, Read read)
{
    using Records = std::invoke_result_t<Read>;
    if (bodySize < kReadOffThreadFrom)
        co_return read();
    // The outcome is handed over in a box of its own rather than as the
    // future's result: a result stays shared with the future's store, and the
    // caller's first write to the list would then copy every record.
    using Outcome = std::variant<Records, std::exception_ptr>;
    auto box = std::make_shared<Outcome>();
    const QFuture<void> reading = QtConcurrent::run([box, read = std::move(read)] {
        try {
            *box = read();
        } catch (...) {
            *box = std::current_exception();
        }
    });
    auto finished = qCoro(reading).waitForFinished();
    co_await std::move(finished);
    Outcome outcome = std::move(*box);
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    co_return std::get<Records>(std::move(outcome));
}

} // namespace nimbrel
