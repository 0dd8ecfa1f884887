#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QHttpPart>
#include <QtNetwork/QNetworkRequest>

#include <chrono>
#include <coroutine>

class QNetworkAccessManager;
class QNetworkReply;

namespace nimbrel {

// Files sent from disk by a network manager on a thread of its own.
//
// The network stack reads an upload's body in the thread that made the
// request, one 16 KiB block per turn of that thread's event loop. On the
// window's thread a turn lasts a frame while anything on screen animates (a
// progress ring, a spinner), which held a 25 MiB file to about 1.3 MiB/s on
// loopback. Here the file is read where it is sent, and the caller's thread
// hears only the progress and the answer, as queued signals.

// One upload, as its caller's thread sees it.
class FileUpload : public QObject {
    Q_OBJECT

public:
    enum class End { Running, Answered, Failed, TimedOut, Aborted };
    struct Result {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QString error; // why there was no answer (End::Failed)
    };

    using QObject::QObject;

    bool isFinished() const { return m_end != End::Running; }
    End end() const { return m_end; }
    const Result& result() const { return m_result; }

    // Gives up after `limit` (started at once; none when negative).
    void setTimeout(std::chrono::milliseconds limit);
    // Ends the upload now as aborted; its request is torn down on its thread.
    void abort();

    // What co_await takes: resumes the caller when the upload ends (directly,
    // so an abort from a destructor unwinds the caller before it goes on).
    struct Wait {
        FileUpload* upload;
        bool await_ready() const noexcept { return upload->isFinished(); }
        void await_suspend(std::coroutine_handle<> awaiting)
        {
            connect(
                upload, &FileUpload::finished, upload, [awaiting] { awaiting.resume(); }, Qt::SingleShotConnection);
        }
        void await_resume() const noexcept { }
    };
    Wait wait() { return Wait {this}; }

    // From the sending thread.
    void _answered(int status, const QByteArray& contentType, const QByteArray& body, const QString& error);

Q_SIGNALS:
    void progress(qint64 sent, qint64 total);
    void finished();
    void abortRequested();

private:
    void _timedOut();
    void _finish(End end);

    End m_end = End::Running;
    Result m_result;
    QTimer m_timer;
};

// Sends one file on the upload thread (made there by UploadThread::post).
class UploadSender : public QObject {
    Q_OBJECT

public:
    UploadSender(QNetworkAccessManager* network, QNetworkRequest request, QString filePath, QHttpPart part);

    void start();
    void abort();

Q_SIGNALS:
    void progress(qint64 sent, qint64 total);
    void answered(int status, const QByteArray& contentType, const QByteArray& body, const QString& error);

private:
    QNetworkAccessManager* m_network;
    QNetworkRequest m_request;
    QString m_filePath;
    QHttpPart m_part;
    QNetworkReply* m_reply = nullptr;
    bool m_aborted = false;
};

class UploadThread {
public:
    UploadThread();
    ~UploadThread();
    UploadThread(const UploadThread&) = delete;
    UploadThread& operator=(const UploadThread&) = delete;

    // Starts sending the file at `filePath` as the body of `part`, the one
    // part of a multipart/form-data request. The upload belongs to `parent`.
    FileUpload* post(const QNetworkRequest& request, const QString& filePath, const QHttpPart& part, QObject* parent);

private:
    QThread m_thread;
    // Lives on the thread: the network manager and every sender are its children.
    QObject* m_home = nullptr;
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace nimbrel
