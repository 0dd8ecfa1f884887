#pragma once

// Reading records from ApiService's answers; included by the area files that
// return records.

#include "api_exceptions.h"
#include "api_service.h"
#include "models/json_bytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>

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

} // namespace nimbrel
