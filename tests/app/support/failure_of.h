#pragma once

#include "services/api_exceptions.h"

#include <QtCore/QString>

#include <functional>

namespace nimbrel::test {

// The text of the RecordFormatException a reading throws; empty when it reads.
inline QString recordFailureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const RecordFormatException& e) {
        return e.text();
    }
    return {};
}

} // namespace nimbrel::test
