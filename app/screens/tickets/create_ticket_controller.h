#pragma once

#include "screens/page_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace nimbrel {

class AttachmentUpload;

// One file picked for a new ticket: where it lies (it is sent from there,
// never read whole into memory), and how its upload stands.
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;
    double progress = 0; // 0.0 to 1.0 while uploading
    bool uploading = false;
    bool uploaded = false;
    bool failed = false;
    QString kind; // "image", "video", "audio", "pdf", "document", "table", "archive", "application", "file"

    bool operator==(const PickedFile&) const = default;
};

// The picked files as the grid shows them.
class PickedFileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        SizeRole,
        ProgressRole,
        UploadingRole,
        UploadedRole,
        FailedRole,
        KindRole,
        ExtensionRole,
        UrlRole,
    };

    explicit PickedFileModel(QObject* parent = nullptr);

    const QList<PickedFile>& files() const { return m_files; }
    void append(PickedFile file);
    void removeAt(int row);
    void update(int row, const PickedFile& file);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<PickedFile> m_files;
};

// The page behind /app/support/create: the form of a new support ticket
// (title, description, category, priority, platform found by itself, up to
// six files), "Fill with mock data", and "Submit Ticket", which uploads the
// files one by one (streamed from disk, with their progress; an upload can
// be cancelled) before it creates the ticket. A file that fails is shown,
// then dropped; the ticket is created with the others.
class CreateTicketController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY formChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY formChanged)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY formChanged)
    // A platform's wire name, or empty for "Not specified".
    Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY formChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY errorsChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QVariantList priorityOptions READ priorityOptions CONSTANT)
    Q_PROPERTY(QVariantList platformOptions READ platformOptions CONSTANT)
    Q_PROPERTY(QAbstractListModel* files READ files CONSTANT)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY filesChanged)
    Q_PROPERTY(QString addFilesLabel READ addFilesLabel NOTIFY filesChanged)
    Q_PROPERTY(bool canAddFiles READ canAddFiles NOTIFY filesChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY busyChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY busyChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY busyChanged)

public:
    static constexpr int kMaxFiles = 6;

    struct Sample {
        const char* title;
        const char* category;
        const char* priority;
        const char* description;
    };
    static const QList<Sample>& samples();

    // The pauses of the upload step (shorter in tests).
    struct Timing {
        std::chrono::milliseconds beforeDropping {500};
        std::chrono::milliseconds betweenDrops {100};
    };

    explicit CreateTicketController(QObject* parent = nullptr);
    ~CreateTicketController() override;

    QString title() const { return m_title; }
    void setTitle(const QString& text);
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    QString category() const { return m_category; }
    void setCategory(const QString& name);
    QString priority() const { return m_priority; }
    void setPriority(const QString& name);
    QString platform() const { return m_platform; }
    void setPlatform(const QString& name);
    QString titleError() const { return m_titleError; }
    QString descriptionError() const { return m_descriptionError; }
    QVariantList categoryOptions() const;
    QVariantList priorityOptions() const;
    QVariantList platformOptions() const;
    PickedFileModel* files() { return &m_files; }
    int fileCount() const { return static_cast<int>(m_files.files().size()); }
    QString addFilesLabel() const;
    bool canAddFiles() const { return fileCount() < kMaxFiles && !m_submitting; }
    bool submitting() const { return m_submitting; }
    bool uploading() const { return m_uploading; }
    QString submitLabel() const;
    const std::optional<QJsonObject>& deviceInfo() const { return m_deviceInfo; }
    void setTiming(Timing timing) { m_timing = timing; }

    // "Fill with mock data": the next sample ticket, round and round.
    Q_INVOKABLE void fillSample();
    // The picker's chosen files (paths or file: URLs); over six, the first six stay.
    Q_INVOKABLE void addFiles(const QStringList& pathsOrUrls);
    // Opening the picker with six files already picked tells why not.
    Q_INVOKABLE bool mayPick();
    Q_INVOKABLE void removeFile(int row);
    // Stops the upload of that file; it is then dropped like a failed one.
    Q_INVOKABLE void cancelUpload(int row);
    // "Submit Ticket".
    Q_INVOKABLE void submit();
    // The back arrow: the list of tickets.
    Q_INVOKABLE void close();

    QCoro::Task<bool> _submit();
    QCoro::Task<bool> _uploadFiles(QList<QJsonObject>* uploaded);
    // Reads the device information and the platform it names (WEB when none).
    void _detectPlatform();

    // The kind of file a name ends in ("image", "video", …).
    static QString fileKind(const QString& name);

Q_SIGNALS:
    void formChanged();
    void errorsChanged();
    void filesChanged();
    void busyChanged();
    // The ticket was created: the page closes.
    void closeRequested();

protected:
    void rootAttached() override;

private:
    bool _validate();
    void _setBusy(bool submitting, bool uploading);
    void _message(const QString& text, bool success, int ms = 4000) const;

    QString m_title;
    QString m_description;
    QString m_category = QStringLiteral("QUESTION");
    QString m_priority = QStringLiteral("MEDIUM");
    QString m_platform;
    QString m_titleError;
    QString m_descriptionError;
    std::optional<QJsonObject> m_deviceInfo;
    int m_sample = 0;
    bool m_submitting = false;
    bool m_uploading = false;
    Timing m_timing;
    PickedFileModel m_files;
    QList<QPointer<AttachmentUpload>> m_uploads; // by file row while uploading
};

} // namespace nimbrel
