#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace nimbrel {

namespace platform {
class PlatformRegistry;
class UrlOpener;
} // namespace platform

// Opens a remote document with the system's default application: downloads
// it with a plain GET (no session cookie) into a private temporary folder
// under a safe name, then hands the file to the UrlOpener facility. Program
// and script files are downloaded but never opened.
//
// The controller holds the state of its two dialogs (progress, error); the
// screen shows them with DocumentOpenerDialogs.qml:
//   DocumentOpener { id: opener; shown: page.visible }
//   DocumentOpenerDialogs { opener: opener }
//   … opener.openDocument(attachment.url)
class DocumentOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(QString progressText READ progressText CONSTANT)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY errorChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(QString errorButtonText READ errorButtonText CONSTANT)

public:
    // A download that moves no data for this long fails.
    static constexpr int kTransferTimeoutMs = 60000;

    // From QML: the facilities of the root the engine is bound to.
    explicit DocumentOpener(QObject* parent = nullptr);
    // From C++: the given facilities and network access (each may be null:
    // no registry means no opener; no network access means a shared one).
    DocumentOpener(
        const platform::PlatformRegistry* registry, QNetworkAccessManager* network, QObject* parent = nullptr);
    ~DocumentOpener() override;

    // Starts opening and returns at once.
    Q_INVOKABLE void openDocument(const QUrl& url);
    // The same, to be awaited; it completes when both dialogs' states are settled.
    QCoro::Task<> openDocumentAsync(QUrl url);
    // The error dialog's "OK".
    Q_INVOKABLE void dismissError();

    // Whether the screen that uses this controller is still shown.
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool downloading() const { return m_downloading; }
    QString progressText() const { return QStringLiteral("Downloading document..."); }
    bool errorShown() const { return m_errorShown; }
    QString errorTitle() const { return QStringLiteral("Error"); }
    QString errorMessage() const { return m_errorMessage; }
    QString errorButtonText() const { return QStringLiteral("OK"); }

    // Where documents are saved before they are opened.
    QString folder() const;
    void setFolder(const QString& folder) { m_folder = folder; }
    // The file written by the last successful download.
    QString lastSavedPath() const { return m_lastSavedPath; }

    // The private temporary folder of this user for opened documents.
    static QString defaultFolder();

Q_SIGNALS:
    void shownChanged();
    void downloadingChanged();
    void errorChanged();
    // One opening has come to its end, whatever the outcome.
    void finished();

private:
    platform::UrlOpener* _urlOpener() const;
    QNetworkAccessManager* _network();
    void _setDownloading(bool downloading);
    void _showError(const QString& message);
    // Hands the file to the system; the message for the error dialog when that did not happen.
    std::optional<QString> _open(const QString& path);

    const platform::PlatformRegistry* m_registry = nullptr;
    bool m_useEngineRegistry = false;
    QPointer<QNetworkAccessManager> m_network;
    QString m_folder;
    QString m_lastSavedPath;
    bool m_shown = true;
    bool m_downloading = false;
    bool m_errorShown = false;
    QString m_errorMessage;
};

} // namespace nimbrel
