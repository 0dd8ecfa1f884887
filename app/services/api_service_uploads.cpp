/*
 * Sends files to the server as multipart forms, by two routes. Small content already in memory
 * goes through _upload, which posts it on m_network and lets _finish produce the answer. An
 * attachment given by path is checked locally, then streamed by the upload thread while this
 * coroutine waits, and the way it ended is mapped to a result or an exception. Both routes await
 * initialize() before building the request, because the request takes the session cookie as it
 * stands at that moment. They also test m_closing after that wait, since shutdown may have begun
 * in the meantime.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "attachment_upload.h"
#include "upload_thread.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace nimbrel {

namespace {

// The multipart file name, safe to put inside a quoted header parameter.
QString headerSafeFileName(const QString& name)
{
    // Control characters, quotes and backslashes each become one underscore, so a name cannot end
    // the quoted parameter or start a new header line: a"b.png becomes a_b.png. Each character
    // maps to one, so the reserved size is exact. Only an empty name becomes "file".
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() == 0x7f)
            ? QLatin1Char('_')
            : c;
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString extensionOf(const QString& fileName)
{
    // Takes what follows the last dot, in lower case: "Photo.JPG" gives "jpg" and "a.tar.gz" gives
    // "gz". A name without a dot is returned whole, so a bare "png" also counts as that extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

} // namespace

// --- uploads -----------------------------------------------------------------

QString ApiService::avatarContentType(const QString& fileName)
{
    // Differs from _getMediaType in its fallback: an unknown extension counts as JPEG here, but as
    // application/octet-stream there.
    const QString ext = extensionOf(fileName);
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg"); // jpg, jpeg and anything else
}

QString ApiService::_getMediaType(const QString& fileName)
{
    // Built once, on the first call. The keys must be lower case, because extensionOf lowers the
    // extension before the lookup.
    static const QHash<QString, QString> types {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
    };
    return types.value(extensionOf(fileName), QStringLiteral("application/octet-stream"));
}

QNetworkRequest ApiService::_uploadRequest(const QString& path) const
{
    // No Content-Type of our own: the multipart body names its boundary.
    QNetworkRequest request(QUrl(m_baseUrl + path, QUrl::TolerantMode));
    request.setRawHeader("Accept", "application/json");
    if (m_sessionCookie)
        request.setRawHeader("Cookie", m_sessionCookie->toUtf8());
    // Manual keeps the network manager's cookie jar out of it: no stored cookie is added to the
    // request and none is saved from the answer. The Cookie header set above is the only one sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

namespace {

QHttpPart filePart(const QString& fileName, const QString& contentType)
{
    // The part is returned without a body. _upload fills it from memory, while the streamed route
    // passes it to the upload thread together with the file path.
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(headerSafeFileName(fileName)));
    return file;
}

} // namespace

QCoro::Task<QJsonObject> ApiService::_upload(
    QString path, QByteArray bytes, QString fileName, QString contentType, std::chrono::milliseconds timeout)
{
    auto init = initialize();
    co_await std::move(init);
    // Tested after the wait and not before it, because m_closing can change while the coroutine is
    // suspended.
    if (m_closing)
        throw NetworkException(QStringLiteral("the request was cancelled"));

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file = filePart(fileName, contentType);
    file.setBody(bytes);
    multipart->append(file);

    QNetworkReply* reply = m_network.post(_uploadRequest(path), multipart);
    // post() does not take ownership of the multipart, which must live as long as the reply reads
    // from it. Making it a child of the reply deletes the two together.
    multipart->setParent(reply);
    auto finish = _finish(reply, timeout, CookieWait::Ignore);
    co_return co_await std::move(finish);
}

QCoro::Task<QJsonObject> ApiService::uploadAvatar(QByteArray bytes, QString fileName)
{
    auto op = _upload(
        QStringLiteral("/api/upload/avatar"), bytes, fileName, avatarContentType(fileName), m_timeouts.avatarUpload);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::uploadAttachment(QByteArray bytes, QString fileName)
{
    auto op = _upload(QStringLiteral("/api/upload/attachment"), bytes, fileName, _getMediaType(fileName),
        m_timeouts.attachmentUpload);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::uploadAttachment(QString filePath, QString fileName, AttachmentUpload* progress)
{
    // The caller owns the progress object and may destroy it during any co_await below. The
    // QPointer then turns null, so each later use tests it first; passing no progress object at
    // all works the same way.
    const QPointer<AttachmentUpload> watcher(progress);
    // Refused before anything leaves: the server would only answer 413 after
    // the whole body, or cut the connection in the middle of it.
    const QFileInfo info(filePath);
    if (!info.isFile())
        throw ClientException(QStringLiteral("Cannot read the file %1: it does not exist").arg(fileName));
    // A file of exactly kMaxAttachmentBytes is accepted; one byte more is refused.
    if (info.size() > kMaxAttachmentBytes)
        throw FileTooLargeException(kMaxAttachmentBytes);

    auto init = initialize();
    co_await std::move(init);
    if (m_closing)
        throw NetworkException(QStringLiteral("the request was cancelled"));
    // A cancel during initialize() emitted its signal before anything was connected to it, so the
    // flag has to be read here.
    if (watcher && watcher->isCancelled())
        throw UploadCancelledException();

    {
        // Unreadable files are refused here, with the reason, before anything leaves.
        QFile probe(filePath);
        // Only opening is tested and nothing is read. The enclosing braces close the file again
        // before the upload is handed over.
        if (!probe.open(QIODevice::ReadOnly))
            throw ClientException(QStringLiteral("Cannot read the file %1: %2").arg(fileName, probe.errorString()));
    }
    // Read and sent on the upload thread, a block at a time.
    if (!m_uploadThread)
        m_uploadThread = std::make_unique<UploadThread>();
    // The upload thread is created by the first file upload and reused by later ones. The request,
    // with its cookie, is built here before it is handed over.
    FileUpload* upload = m_uploadThread->post(_uploadRequest(QStringLiteral("/api/upload/attachment")), filePath,
        filePart(fileName, _getMediaType(fileName)), this);
    upload->setTimeout(m_timeouts.attachmentUpload);
    // Nothing suspends between the cancel check above and these connections, so a cancel made on
    // this thread is caught by one or the other. Either connection ends by itself when one of its
    // two objects is destroyed.
    if (watcher) {
        QObject::connect(upload, &FileUpload::progress, watcher.data(), &AttachmentUpload::report);
        QObject::connect(watcher.data(), &AttachmentUpload::cancelRequested, upload, &FileUpload::abort);
    }
    // Stays in the list only while it is being waited for.
    m_fileUploads.append(upload);
    co_await upload->wait();
    m_fileUploads.removeOne(upload);
    // Deletion waits for the event loop, and nothing below suspends, so result() and end() can
    // still be read.
    upload->deleteLater();
    const FileUpload::Result answer = upload->result();
    switch (upload->end()) {
    case FileUpload::End::Answered:
        co_return _handleResponse(answer.status, answer.contentType, answer.body);
    case FileUpload::End::TimedOut:
        // The exception takes whole seconds and the cast drops the rest: 90500 ms is reported as
        // 90.
        throw TimeoutException(
            static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(m_timeouts.attachmentUpload).count()));
    case FileUpload::End::Aborted:
        // An abort has two sources. If the watcher was cancelled, the user stopped the upload;
        // otherwise, or when the watcher is gone, it is reported as a cancelled request.
        if (watcher && watcher->isCancelled())
            throw UploadCancelledException();
        throw NetworkException(QStringLiteral("the request was cancelled"));
    // Both leave the switch and end in the NetworkException below, which carries the upload's own
    // error text.
    case FileUpload::End::Failed:
    case FileUpload::End::Running:
        break;
    }
    throw NetworkException(answer.error);
}

} // namespace nimbrel
