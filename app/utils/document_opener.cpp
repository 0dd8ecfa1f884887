#include "document_opener.h"

#include "download_file.h"
#include "file_utils.h"
#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "text_exception.h"
#include "utils/logging.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtQml/QQmlEngine>

#include <QCoro/QCoroNetworkReply>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace nimbrel {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// One network access for every opener that was given none. It belongs to
// the application, so a download outlives a screen that closes meanwhile.
QNetworkAccessManager* sharedNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

} // namespace

DocumentOpener::DocumentOpener(QObject* parent)
    : QObject(parent)
    , m_useEngineRegistry(true)
{
}

DocumentOpener::DocumentOpener(
    const platform::PlatformRegistry* registry, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_network(network)
{
}

DocumentOpener::~DocumentOpener() = default;

void DocumentOpener::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

QString DocumentOpener::folder() const
{
    return m_folder.isEmpty() ? defaultFolder() : m_folder;
}

QString DocumentOpener::defaultFolder()
{
#ifdef Q_OS_UNIX
    // The temporary folder is shared with other users: use a folder that is
    // ours alone, so nobody can put a link where a document will be written.
    static QString folder;
    const uint uid = ::getuid();
    const auto isPrivate = [uid](const QString& path) {
        const QFileInfo info(path);
        return !info.isSymLink() && info.isDir() && info.ownerId() == uid
            && (info.permissions()
                   & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                       | QFile::ExeOther))
            == 0;
    };
    if (!folder.isEmpty() && isPrivate(folder))
        return folder;
    const QString fixed = QDir::temp().filePath(QStringLiteral("zelvan-nimbrel-scheduler-documents-%1").arg(uid));
    if (QDir().mkdir(fixed))
        QFile::setPermissions(fixed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (isPrivate(fixed)) {
        folder = fixed;
    } else {
        QTemporaryDir unique(QDir::temp().filePath(QStringLiteral("zelvan-nimbrel-scheduler-documents-XXXXXX")));
        unique.setAutoRemove(false);
        folder = unique.isValid() ? unique.path() : fixed;
    }
    return folder;
#else
    const QString folder = QDir::temp().filePath(QStringLiteral("Zelvan Nimbrel Scheduler"));
    QDir().mkpath(folder);
    return folder;
#endif
}

platform::UrlOpener* DocumentOpener::_urlOpener() const
{
    const platform::PlatformRegistry* registry = m_registry;
    if (!registry && m_useEngineRegistry) {
        if (QQmlEngine* engine = qmlEngine(this))
            registry = MyApp::of(engine)->registry();
    }
    return registry ? registry->get<platform::UrlOpener>() : nullptr;
}

QNetworkAccessManager* DocumentOpener::_network()
{
    return m_network ? m_network.data() : sharedNetwork();
}

void DocumentOpener::_setDownloading(bool downloading)
{
    if (m_downloading == downloading)
        return;
    m_downloading = downloading;
    Q_EMIT downloadingChanged();
}

void DocumentOpener::_showError(const QString& message)
{
    m_errorMessage = message;
    m_errorShown = true;
    Q_EMIT errorChanged();
}

void DocumentOpener::dismissError()
{
    if (!m_errorShown)
        return;
    m_errorShown = false;
    Q_EMIT errorChanged();
}

void DocumentOpener::openDocument(const QUrl& url)
{
    openDocumentAsync(url);
}

QCoro::Task<> DocumentOpener::openDocumentAsync(QUrl url)
{
    QPointer<DocumentOpener> self(this);
    if (m_shown)
        _setDownloading(true);

    const QString folder = this->folder();
    std::optional<QString> failure;
    QString path;
    try {
        QNetworkRequest request(url);
        // A plain download: no cookies go out and none are kept.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(kTransferTimeoutMs);
        std::unique_ptr<QNetworkReply, DeleteLater> reply(_network()->get(request));
        auto done = qCoro(reply.get()).waitForFinished();
        co_await std::move(done);
        if (!self)
            co_return;

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            // No answer at all: the connection failed or went quiet.
            throw TextException(reply->error() == QNetworkReply::OperationCanceledError
                    ? QStringLiteral("The download timed out")
                    : reply->errorString());
        }
        if (status != 200)
            throw PlainException(QStringLiteral("Failed to download file: %1").arg(status));

        // The name is the last part of the decoded path (a query never names the file).
        path = QDir(folder).filePath(FileUtils::safeFileName(FileUtils::getFileName(url.path(QUrl::FullyDecoded))));
        writeFileReplacing(path, reply->readAll());
        m_lastSavedPath = path;
    } catch (const TextException& e) {
        failure = QStringLiteral("Failed to open document: ") + e.toString();
    }
    if (!self)
        co_return;

    _setDownloading(false);
    if (failure) {
        qCDebug(lcFiles).noquote() << "[DocumentOpener]" << *failure;
        _showError(*failure);
    } else if (const auto refused = _open(path)) {
        _showError(*refused);
    }
    Q_EMIT finished();
}

std::optional<QString> DocumentOpener::_open(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (FileUtils::looksExecutable(path)) {
        qCDebug(lcFiles).noquote() << "[DocumentOpener] Not opening a program or script:" << path;
        return QStringLiteral("\"%1\" is a program or script file, and such files are not opened from here. "
                              "It was saved to %2.")
            .arg(name, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    }
    platform::UrlOpener* opener = _urlOpener();
    if (!opener)
        return QStringLiteral("Opening files is not available on this system.");
    if (!opener->open(QUrl::fromLocalFile(path)))
        return QStringLiteral("No application could open \"%1\".").arg(name);
    return std::nullopt;
}

} // namespace nimbrel
