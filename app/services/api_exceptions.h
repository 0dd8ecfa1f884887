#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>

namespace nimbrel {

// Base of every failure the client's services throw. `text()` is what a
// screen prints (usually after a fixed prefix ending in ": ").
class ClientException : public std::exception {
public:
    explicit ClientException(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
    {
    }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The server refused the request; the text is the server's message, unchanged.
class ApiException : public ClientException {
public:
    explicit ApiException(QString message)
        : ClientException(std::move(message))
    {
    }
    const QString& message() const { return text(); }
};

// Status 401: not signed in, or the session is no longer valid.
class UnauthorizedException : public ClientException {
public:
    UnauthorizedException()
        : ClientException(QStringLiteral("Unauthorized"))
    {
    }
};

// No answer within the request's time budget.
class TimeoutException : public ClientException {
public:
    explicit TimeoutException(int seconds)
        : ClientException(QStringLiteral("TimeoutException: no answer from the server within %1 seconds").arg(seconds))
        , m_seconds(seconds)
    {
    }
    int seconds() const { return m_seconds; }

private:
    int m_seconds;
};

// The request never got an HTTP answer: refused connection, unknown host, reset…
class NetworkException : public ClientException {
public:
    explicit NetworkException(const QString& detail)
        : ClientException(QStringLiteral("NetworkException: ") + detail)
    {
    }
};

// A body that should be JSON is not (or is JSON of the wrong shape).
class JsonFormatException : public ClientException {
public:
    explicit JsonFormatException(const QString& detail)
        : ClientException(QStringLiteral("FormatException: ") + detail)
    {
    }
};

// The secure credential store failed. The text says which store and why.
class SecureStoreException : public ClientException {
public:
    explicit SecureStoreException(QString text)
        : ClientException(std::move(text))
    {
    }
};

// A record from the server could not be read (missing or mistyped required key).
class RecordFormatException : public ClientException {
public:
    explicit RecordFormatException(const QString& detail)
        : ClientException(QStringLiteral("FormatException: ") + detail)
    {
    }
};

// An upload stopped by its caller before the server answered.
class UploadCancelledException : public ClientException {
public:
    UploadCancelledException()
        : ClientException(QStringLiteral("Upload cancelled"))
    {
    }
};

// A file over the server's size limit for its kind, refused before anything is sent.
class FileTooLargeException : public ClientException {
public:
    explicit FileTooLargeException(qint64 limitBytes)
        : ClientException(
            QStringLiteral("File too large. Maximum size is %1MB").arg(limitBytes / (qint64(1024) * 1024)))
    {
    }
};

} // namespace nimbrel
