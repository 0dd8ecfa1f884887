#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

namespace nimbrel {

// A failure that carries the text shown to users. `toString()` is its text
// form (what error dialogs and toasts display); `what()` is the same in UTF-8.
class TextException : public std::exception {
public:
    explicit TextException(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
    {
    }

    QString toString() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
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
