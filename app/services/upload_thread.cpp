/*
 * Sends a file from a separate thread and reports back to the caller's thread. UploadThread::post
 * makes a pair: a FileUpload that stays with the caller and an UploadSender that moves to the
 * upload thread, joined only by signals. An answer, a timeout and an abort all end in
 * FileUpload::_finish, where the first one wins and later ones are ignored. The sender deletes
 * itself once its request is over.
 */
#include "upload_thread.h"

#include <QtCore/QFile>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace nimbrel {

void FileUpload::setTimeout(std::chrono::milliseconds limit)
{
    // A negative limit leaves an earlier one running, while a new valid limit restarts the timer.
    // Zero ends the upload once the event loop runs.
    if (limit.count() < 0 || isFinished())
        return;
    m_timer.setSingleShot(true);
    // A unique connection needs a member function: with a lambda, Qt refuses
    // the connection and the limit would never end anything.
    connect(&m_timer, &QTimer::timeout, this, &FileUpload::_timedOut, Qt::UniqueConnection);
    m_timer.start(limit);
}

void FileUpload::_timedOut()
{
    _finish(End::TimedOut);
}

void FileUpload::abort()
{
    _finish(End::Aborted);
}

void FileUpload::_answered(int status, const QByteArray& contentType, const QByteArray& body, const QString& error)
{
    if (isFinished())
        return;
    // Stored before _finish, since a waiting coroutine resumes inside it and may read the result
    // at once. A status of 404 still counts as Answered; 0 means Failed.
    m_result = Result {status, contentType, body, error};
    _finish(status > 0 ? End::Answered : End::Failed);
}

void FileUpload::_finish(End end)
{
    if (isFinished())
        return;
    // Set before any signal goes out, so a call made from a slot finds the upload finished and
    // returns.
    m_end = end;
    m_timer.stop();
    if (end == End::TimedOut || end == End::Aborted)
        Q_EMIT abortRequested();
    // Comes last because a coroutine resumed by this signal may delete the upload.
    Q_EMIT finished();
}

UploadSender::UploadSender(QNetworkAccessManager* network, QNetworkRequest request, QString filePath, QHttpPart part)
    : m_network(network)
    , m_request(std::move(request))
    , m_filePath(std::move(filePath))
    , m_part(std::move(part))
{
}

void UploadSender::start()
{
    // On the upload thread from here on.
    if (m_aborted) {
        deleteLater();
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto* file = new QFile(m_filePath, multipart);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("Cannot read the file: ") + file->errorString();
        // Takes the file with it as its child, which is why the error text is read first.
        delete multipart;
        Q_EMIT answered(0, {}, {}, reason);
        deleteLater();
        return;
    }
    m_part.setBodyDevice(file);
    multipart->append(m_part);
    m_reply = m_network->post(m_request, multipart);
    // The body must exist for as long as the reply reads it, so the reply owns it, and the sender
    // owns the reply.
    multipart->setParent(m_reply);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &UploadSender::progress);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // The attribute is missing when no HTTP response came, for example on a refused
        // connection; 0 then makes the upload Failed.
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            Q_EMIT answered(status.toInt(), m_reply->rawHeader("Content-Type"), m_reply->readAll(), QString());
        else
            Q_EMIT answered(0, {}, {}, m_reply->errorString());
        deleteLater();
    });
}

void UploadSender::abort()
{
    m_aborted = true;
    // Aborting makes the reply emit finished, so the sender is cleaned up by the handler in start.
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

UploadThread::UploadThread()
{
    m_thread.setObjectName(QStringLiteral("uploads"));
    // Has no parent because Qt does not move an object that has one; the manager, as its child,
    // moves along.
    m_home = new QObject;
    m_network = new QNetworkAccessManager(m_home);
    // Requests carry their session in their own headers.
    m_network->setCookieJar(nullptr);
    m_home->moveToThread(&m_thread);
    m_thread.start();
}

// Blocks until the deletion has run on the upload thread, so it must be called from another
// thread, and before quit stops the event loop.
UploadThread::~UploadThread()
{
    // Everything on the thread goes on the thread: replies, files, the manager.
    QMetaObject::invokeMethod(
        m_home, [home = m_home] { delete home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

FileUpload* UploadThread::post(
    const QNetworkRequest& request, const QString& filePath, const QHttpPart& part, QObject* parent)
{
    auto* upload = new FileUpload(parent);
    auto* sender = new UploadSender(m_network, request, filePath, part);
    // Made here, before the sender moves, so no pointer crosses threads later.
    QObject::connect(sender, &UploadSender::progress, upload, &FileUpload::progress);
    QObject::connect(sender, &UploadSender::answered, upload, &FileUpload::_answered);
    QObject::connect(upload, &FileUpload::abortRequested, sender, &UploadSender::abort);
    // Deleting the upload early also stops its request.
    QObject::connect(upload, &QObject::destroyed, sender, &UploadSender::abort);
    sender->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        sender,
        [sender, home = m_home] {
            // Done on the upload thread because Qt requires parent and child to live in the same
            // thread.
            sender->setParent(home);
            sender->start();
        },
        Qt::QueuedConnection);
    return upload;
}

} // namespace nimbrel
