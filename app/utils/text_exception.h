#pragma once

#include "services/api_exceptions.h"

#include <QtCore/QString>

namespace nimbrel {

// The utilities' failures are client failures like any other: screens catch
// ClientException and print `text()`; `toString()` is the same text.
class TextException : public ClientException {
public:
    using ClientException::ClientException;
    QString toString() const { return text(); }
};

// A plain failure with a message; its text form is "Exception: " and the message.
class PlainException : public TextException {
public:
    explicit PlainException(const QString& message)
        : TextException(QStringLiteral("Exception: ") + message)
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Writing a file failed; the text names the file and the reason.
class FileWriteException : public TextException {
public:
    FileWriteException(const QString& path, const QString& reason)
        : TextException(QStringLiteral("Could not write \"%1\": %2").arg(path, reason))
        , m_path(path)
    {
    }

    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace nimbrel
