#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// Follows one streamed attachment upload (ApiService::uploadAttachment from a
// file): the bytes sent so far out of the request's total, and a way to stop
// it. Made by the caller, which keeps it for as long as it shows the upload.
class AttachmentUpload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the C++ that starts an upload")
    Q_PROPERTY(qint64 bytesSent READ bytesSent NOTIFY progressChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(bool cancelled READ isCancelled NOTIFY cancelRequested)

public:
    using QObject::QObject;

    qint64 bytesSent() const { return m_sent; }
    // The whole request's size (the file and the multipart framing); 0 until known.
    qint64 bytesTotal() const { return m_total; }
    // 0.0 to 1.0; 1.0 once every byte has left.
    double fraction() const { return m_total > 0 ? static_cast<double>(m_sent) / static_cast<double>(m_total) : 0.0; }
    bool isCancelled() const { return m_cancelled; }

    // Stops the upload: a request in flight is aborted, one not started yet
    // never leaves. The upload then fails with UploadCancelledException.
    Q_INVOKABLE void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelRequested();
    }

    // Called by the upload as bytes leave. Once cancelled it stays where it
    // was stopped: reports still on their way from the sending thread say
    // nothing about an upload that is being torn down.
    void report(qint64 sent, qint64 total)
    {
        if (m_cancelled || total <= 0 || (sent == m_sent && total == m_total))
            return;
        m_sent = sent;
        m_total = total;
        Q_EMIT progressChanged(sent, total);
    }

Q_SIGNALS:
    void progressChanged(qint64 sent, qint64 total);
    void cancelRequested();

private:
    qint64 m_sent = 0;
    qint64 m_total = 0;
    bool m_cancelled = false;
};

} // namespace nimbrel
