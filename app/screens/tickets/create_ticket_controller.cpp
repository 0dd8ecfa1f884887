/*
 * Runs the form for a new support ticket, from the text fields and picked files to the finished
 * post. Setters accept only values that the ticket model knows, so _submit can build the request
 * from the stored names. _submit validates, has _uploadFiles send the files one after another,
 * then posts the ticket with the uploads' answers and leaves the page. PickedFileModel holds the
 * file rows, and m_uploads runs parallel to it by row during an upload so that a transfer can be
 * cancelled. The busy flags keep a second submission out and choose the button's text.
 */
#include "create_ticket_controller.h"

#include "models/ticket.h"
#include "my_app.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/attachment_upload.h"
#include "services/navigation_service.h"
#include "utils/device_info_helper.h"
#include "utils/logging.h"
#include "utils/owned_pause.h"
#include "utils/toast_notification.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace nimbrel {

namespace {

// Takes what follows the last dot, in lower case: "Report.PDF" gives "pdf", "logs.tar.gz" gives
// "gz", and a name without a dot gives an empty string.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

// --- the picked files -------------------------------------------------------------

PickedFileModel::PickedFileModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PickedFileModel::append(PickedFile file)
{
    // The new row's index is the size before the insertion. Views must be told with
    // beginInsertRows before the list changes and with endInsertRows after it.
    const int row = static_cast<int>(m_files.size());
    beginInsertRows({}, row, row);
    m_files.append(std::move(file));
    endInsertRows();
}

void PickedFileModel::removeAt(int row)
{
    if (row < 0 || row >= m_files.size())
        return;
    beginRemoveRows({}, row, row);
    m_files.removeAt(row);
    endRemoveRows();
}

void PickedFileModel::update(int row, const PickedFile& file)
{
    // An unchanged file sends no signal, which spares the views needless redraws.
    if (row < 0 || row >= m_files.size() || m_files.at(row) == file)
        return;
    m_files[row] = file;
    const QModelIndex at = index(row);
    // No roles are named, which tells views that any of the row's data may have changed.
    Q_EMIT dataChanged(at, at);
}

void PickedFileModel::clear()
{
    beginResetModel();
    m_files.clear();
    endResetModel();
}

int PickedFileModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows, so a valid parent must report none.
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

QVariant PickedFileModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid or outdated row numbers, so that at() below is not called out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PickedFile& f = m_files.at(index.row());
    switch (role) {
    case PathRole:
        return f.path;
    case NameRole:
        return f.name;
    case SizeRole:
        return f.size;
    case ProgressRole:
        return f.progress;
    case UploadingRole:
        return f.uploading;
    case UploadedRole:
        return f.uploaded;
    case FailedRole:
        return f.failed;
    case KindRole:
        return f.kind;
    case ExtensionRole:
        return extensionOf(f.name).toUpper();
    case UrlRole:
        return QUrl::fromLocalFile(f.path);
    default:
        return {};
    }
}

QHash<int, QByteArray> PickedFileModel::roleNames() const
{
    // Delegates in QML bind to these names; renaming one breaks them without a compile error.
    return {{PathRole, "path"}, {NameRole, "name"}, {SizeRole, "size"}, {ProgressRole, "progress"},
        {UploadingRole, "uploading"}, {UploadedRole, "uploaded"}, {FailedRole, "failed"}, {KindRole, "kind"},
        {ExtensionRole, "extension"}, {UrlRole, "fileUrl"}};
}

// --- the form ---------------------------------------------------------------------

const QList<CreateTicketController::Sample>& CreateTicketController::samples()
{
    static const QList<Sample> list {
        {"Dashboard metrics not loading properly", "BUG", "HIGH",
            "When trying to access the metrics dashboard, the page stays in infinite loading and does not render the "
            "charts. Tested on different browsers and the problem persists. Console shows no errors."},
        {"Mobile app crashes on booking submission", "BUG", "URGENT",
            "The mobile application crashes immediately after clicking the \"Submit Booking\" button. This happens "
            "consistently on both Android and iOS devices. Error logs show a null pointer exception in the booking "
            "service."},
        {"Add dark mode support", "FEATURE_REQUEST", "MEDIUM",
            "Request for dark mode theme support across the entire application. Many users prefer dark mode for "
            "reduced eye strain, especially when using the app during evening hours."},
        {"How to export booking history?", "QUESTION", "LOW",
            "I need to export my booking history for the last 6 months in CSV or PDF format. Could you please guide "
            "me on how to do this or add this feature if it is not available?"},
        {"Calendar integration with Google Calendar", "FEATURE_REQUEST", "MEDIUM",
            "Would be great to have automatic sync with Google Calendar so bookings appear in my personal calendar. "
            "This would help avoid scheduling conflicts."},
        {"Push notifications not working on iOS", "BUG", "HIGH",
            "Not receiving push notifications on iPhone 14 Pro running iOS 17. Tried reinstalling the app and "
            "checking notification settings - everything is enabled. Android users report notifications are working "
            "fine."},
    };
    return list;
}

CreateTicketController::CreateTicketController(QObject* parent)
    : PageController(parent)
{
}

CreateTicketController::~CreateTicketController()
{
    // Leaving the page stops what is still being sent.
    for (const auto& upload : std::as_const(m_uploads)) {
        // Slots of files that are waiting or finished are null, so only a transfer in progress is
        // cancelled.
        if (upload)
            upload->cancel();
    }
}

void CreateTicketController::rootAttached()
{
    _detectPlatform();
}

void CreateTicketController::_detectPlatform()
{
    MyApp* root = app();
    if (!root)
        return;
    const QJsonObject info = DeviceInfoHelper::getDeviceInfo(root->version(), DeviceInfoSources());
    // Without device information the form still gets a platform, and m_deviceInfo keeps its
    // previous content.
    if (info.isEmpty()) {
        qCWarning(lcUi) << "[CreateTicket] Error auto-detecting platform: no device information";
        m_platform = QStringLiteral("WEB");
    } else {
        m_deviceInfo = info;
        const auto found = Tickets::platformFromWireName(info.value(QStringLiteral("platform")).toString());
        // A platform name that the ticket model does not know also becomes "WEB", so m_platform
        // holds a name that can be parsed again in _submit.
        m_platform = found ? Tickets::wireName(*found) : QStringLiteral("WEB");
    }
    Q_EMIT formChanged();
}

void CreateTicketController::setTitle(const QString& text)
{
    if (m_title == text)
        return;
    m_title = text;
    // Typing can only take an error away; a new one appears in _validate alone. Blanks do not
    // count, so a title of three spaces leaves the error standing.
    if (!m_titleError.isEmpty() && !text.trimmed().isEmpty()) {
        m_titleError.clear();
        Q_EMIT errorsChanged();
    }
    Q_EMIT formChanged();
}

void CreateTicketController::setDescription(const QString& text)
{
    if (m_description == text)
        return;
    m_description = text;
    if (!m_descriptionError.isEmpty() && !text.trimmed().isEmpty()) {
        m_descriptionError.clear();
        Q_EMIT errorsChanged();
    }
    Q_EMIT formChanged();
}

void CreateTicketController::setCategory(const QString& name)
{
    // An unknown name is ignored and the previous choice stays, so the field does not take on a
    // value that _submit could not translate.
    if (m_category == name || !Tickets::categoryFromWireName(name))
        return;
    m_category = name;
    Q_EMIT formChanged();
}

void CreateTicketController::setPriority(const QString& name)
{
    if (m_priority == name || !Tickets::priorityFromWireName(name))
        return;
    m_priority = name;
    Q_EMIT formChanged();
}

void CreateTicketController::setPlatform(const QString& name)
{
    // Unlike category and priority, the platform may be empty: that is the value of the "Not
    // specified" option.
    if (m_platform == name || (!name.isEmpty() && !Tickets::platformFromWireName(name)))
        return;
    m_platform = name;
    Q_EMIT formChanged();
}

QVariantList CreateTicketController::categoryOptions() const
{
    QVariantList out;
    for (TicketCategory c : Tickets::allCategories())
        out.append(QVariantMap {
            {QStringLiteral("value"), Tickets::wireName(c)}, {QStringLiteral("label"), Tickets::label(c)}});
    return out;
}

QVariantList CreateTicketController::priorityOptions() const
{
    QVariantList out;
    for (TicketPriority p : Tickets::allPriorities())
        out.append(QVariantMap {
            {QStringLiteral("value"), Tickets::wireName(p)}, {QStringLiteral("label"), Tickets::label(p)}});
    return out;
}

QVariantList CreateTicketController::platformOptions() const
{
    QVariantList out {
        QVariantMap {{QStringLiteral("value"), QString()}, {QStringLiteral("label"), QStringLiteral("Not specified")}}};
    for (Platform p : Tickets::allPlatforms())
        out.append(QVariantMap {
            {QStringLiteral("value"), Tickets::wireName(p)}, {QStringLiteral("label"), Tickets::label(p)}});
    return out;
}

QString CreateTicketController::addFilesLabel() const
{
    // With two files this reads "Add More (2/6)". The limit is written out in the texts here and
    // in the messages below, so a change of kMaxFiles has to be made there too.
    return fileCount() == 0 ? QStringLiteral("Add Media (Up to 6 files)")
                            : QStringLiteral("Add More (") + QString::number(fileCount()) + QStringLiteral("/6)");
}

QString CreateTicketController::submitLabel() const
{
    // Uploading is tested first because m_submitting is true during the upload as well; in the
    // other order the first text would not appear.
    if (m_uploading)
        return QStringLiteral("Uploading files...");
    if (m_submitting)
        return QStringLiteral("Creating ticket...");
    return QStringLiteral("Submit Ticket");
}

void CreateTicketController::fillSample()
{
    const Sample& s = samples().at(m_sample);
    // Moves on to the next sample and wraps round: after index 5 of the six, (5 + 1) % 6 gives 0.
    m_sample = (m_sample + 1) % static_cast<int>(samples().size());
    // Goes through the setters, so standing errors are cleared and the view is told, just as when
    // a user types.
    setTitle(QString::fromUtf8(s.title));
    setDescription(QString::fromUtf8(s.description));
    setCategory(QString::fromLatin1(s.category));
    setPriority(QString::fromLatin1(s.priority));
}

QString CreateTicketController::fileKind(const QString& name)
{
    static const QHash<QString, QString> kinds {
        {QStringLiteral("jpg"), QStringLiteral("image")},
        {QStringLiteral("jpeg"), QStringLiteral("image")},
        {QStringLiteral("png"), QStringLiteral("image")},
        {QStringLiteral("gif"), QStringLiteral("image")},
        {QStringLiteral("webp"), QStringLiteral("image")},
        {QStringLiteral("mp4"), QStringLiteral("video")},
        {QStringLiteral("webm"), QStringLiteral("video")},
        {QStringLiteral("mov"), QStringLiteral("video")},
        {QStringLiteral("avi"), QStringLiteral("video")},
        {QStringLiteral("mp3"), QStringLiteral("audio")},
        {QStringLiteral("wav"), QStringLiteral("audio")},
        {QStringLiteral("ogg"), QStringLiteral("audio")},
        {QStringLiteral("m4a"), QStringLiteral("audio")},
        {QStringLiteral("aac"), QStringLiteral("audio")},
        {QStringLiteral("pdf"), QStringLiteral("pdf")},
        {QStringLiteral("doc"), QStringLiteral("document")},
        {QStringLiteral("docx"), QStringLiteral("document")},
        {QStringLiteral("xls"), QStringLiteral("table")},
        {QStringLiteral("xlsx"), QStringLiteral("table")},
        {QStringLiteral("csv"), QStringLiteral("table")},
        {QStringLiteral("zip"), QStringLiteral("archive")},
        {QStringLiteral("rar"), QStringLiteral("archive")},
        {QStringLiteral("7z"), QStringLiteral("archive")},
        {QStringLiteral("tar"), QStringLiteral("archive")},
        {QStringLiteral("gz"), QStringLiteral("archive")},
        {QStringLiteral("exe"), QStringLiteral("application")},
        {QStringLiteral("apk"), QStringLiteral("application")},
        {QStringLiteral("dmg"), QStringLiteral("application")},
    };
    // The lookup uses the lower-case ending, so "Photo.JPG" is an image; unknown or absent endings
    // count as "file".
    return kinds.value(extensionOf(name), QStringLiteral("file"));
}

bool CreateTicketController::mayPick()
{
    // A full list is explained to the user, while a running submission refuses without a message.
    if (fileCount() >= kMaxFiles) {
        _message(QStringLiteral("Maximum 6 files allowed"), false);
        return false;
    }
    return !m_submitting;
}

void CreateTicketController::addFiles(const QStringList& pathsOrUrls)
{
    bool overflow = false;
    for (const QString& given : pathsOrUrls) {
        // Entries may be file URLs or plain paths; only a local file URL needs converting.
        const QUrl url(given);
        const QString path = url.isLocalFile() ? url.toLocalFile() : given;
        const QFileInfo info(path);
        // Folders and paths that do not exist are skipped and use up none of the limit.
        if (!info.isFile())
            continue;
        // Tested only for real files. With four listed and four more picked, two are added, and
        // the third sets overflow and ends the loop.
        if (fileCount() >= kMaxFiles) {
            overflow = true;
            break;
        }
        PickedFile file;
        file.path = info.absoluteFilePath();
        file.name = info.fileName();
        file.size = info.size();
        file.kind = fileKind(file.name);
        m_files.append(file);
    }
    // Said once after the loop, however many files were left over.
    if (overflow)
        _message(QStringLiteral("Maximum 6 files allowed"), false);
    Q_EMIT filesChanged();
}

void CreateTicketController::removeFile(int row)
{
    if (row < 0 || row >= fileCount())
        return;
    const PickedFile& f = m_files.files().at(row);
    // Both flags are cleared again when _uploadFiles completes, so a file kept after a failed post
    // can then be removed.
    if (f.uploading || f.uploaded)
        return;
    m_files.removeAt(row);
    Q_EMIT filesChanged();
}

void CreateTicketController::cancelUpload(int row)
{
    // Does nothing for a row whose transfer has not begun or has ended, since its slot is null, or
    // when no upload runs and the list is empty.
    if (row >= 0 && row < m_uploads.size() && m_uploads.at(row))
        m_uploads.at(row)->cancel();
}

void CreateTicketController::close()
{
    if (MyApp* root = app())
        root->navigationService()->navigateTo(QStringLiteral("/app/support"));
}

bool CreateTicketController::_validate()
{
    // Both fields are checked before returning, so the user sees both errors at once. A valid
    // field gets an empty text, which also clears its old error.
    m_titleError = m_title.trimmed().isEmpty() ? QStringLiteral("Please enter a title") : QString();
    m_descriptionError = m_description.trimmed().isEmpty() ? QStringLiteral("Please enter a description") : QString();
    Q_EMIT errorsChanged();
    return m_titleError.isEmpty() && m_descriptionError.isEmpty();
}

void CreateTicketController::submit()
{
    _submit();
}

QCoro::Task<bool> CreateTicketController::_submit()
{
    MyApp* root = app();
    // The order matters: a call during a running submission stops before _validate and so leaves
    // the shown errors alone.
    if (!root || m_submitting || !_validate())
        co_return false;
    // Set before the first wait, so that a second submit arriving in the meantime is turned away
    // above.
    _setBusy(true, false);
    const auto alive = this->alive();
    QString failure;
    QList<QJsonObject> uploaded;
    bool uploadFailed = false;
    if (fileCount() > 0) {
        // The coroutine fills a list that lives in this one's frame; that is sound because this
        // one waits for it to finish.
        auto upload = _uploadFiles(&uploaded);
        uploadFailed = !co_await std::move(upload);
        if (!alive)
            co_return false;
    }
    // A single file that fails does not set uploadFailed: the ticket is still posted with the
    // files that went through. The flag means that _uploadFiles broke off during one of its
    // pauses.
    if (!uploadFailed) {
        // The values were checked when they were set.
        const QJsonObject body = ApiService::ticketCreationBody(m_title, m_description,
            Tickets::categoryFromWireName(m_category).value_or(TicketCategory::QUESTION),
            Tickets::priorityFromWireName(m_priority).value_or(TicketPriority::MEDIUM),
            Tickets::platformFromWireName(m_platform), m_deviceInfo, uploaded);
        try {
            auto create = root->apiService()->createTicket(body);
            co_await std::move(create);
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!alive)
            co_return false;
    }
    // Released on success and failure alike, before any message, so the form can be used again
    // after an error.
    _setBusy(false, false);
    if (uploadFailed)
        co_return false;
    if (!failure.isEmpty()) {
        _message(QStringLiteral("Error creating ticket: ") + failure, false);
        co_return false;
    }
    _message(QStringLiteral("Ticket created successfully!"), true, 4000);
    Q_EMIT closeRequested();
    close();
    co_return true;
}

// Expects a root, which _submit has checked. Returns true even if files failed, and puts only the
// answers of the successful ones into the list, in row order.
QCoro::Task<bool> CreateTicketController::_uploadFiles(QList<QJsonObject>* uploaded)
{
    MyApp* root = app();
    _setBusy(true, true);
    uploaded->clear();
    const auto alive = this->alive();
    const int total = fileCount();
    m_uploads.clear();
    // Gives every file a slot, so that the row number serves both m_files and m_uploads.
    for (int i = 0; i < total; ++i)
        m_uploads.append(nullptr);
    for (int i = 0; i < total; ++i) {
        // Works on a copy and writes it back with update, which is what notifies the views.
        PickedFile file = m_files.files().at(i);
        file.failed = false;
        file.uploaded = false;
        file.uploading = true;
        file.progress = 0;
        m_files.update(i, file);
        // Parented to the controller, so it is freed with it if the page goes away during the
        // transfer; otherwise deleteLater below disposes of it.
        auto* progress = new AttachmentUpload(this);
        m_uploads[i] = progress;
        connect(progress, &AttachmentUpload::progressChanged, this, [this, i, progress] {
            // The list may have become shorter since the transfer began, so the row is checked
            // before it is read.
            if (i >= fileCount())
                return;
            PickedFile shown = m_files.files().at(i);
            shown.progress = progress->fraction();
            m_files.update(i, shown);
        });
        QString failure;
        QJsonObject answer;
        try {
            auto send = root->apiService()->uploadAttachment(file.path, file.name, progress);
            answer = co_await std::move(send);
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        // After the controller's end neither m_uploads nor the progress object, its child, may be
        // touched.
        if (!alive)
            co_return false;
        m_uploads[i] = nullptr;
        progress->deleteLater();
        // Read again because the progress handler has written to the row during the wait; the
        // earlier copy would be out of date.
        file = m_files.files().at(i);
        file.uploading = false;
        if (failure.isEmpty()) {
            file.progress = 1.0;
            file.uploaded = true;
            uploaded->append(Tickets::attachmentFromUpload(answer));
            qCInfo(lcUi).noquote()
                << QStringLiteral("[CreateTicket] Uploaded file %1/%2: %3").arg(i + 1).arg(total).arg(file.name);
        } else {
            // The loop goes on after a failure; the file is only marked here and removed once all
            // have been tried.
            file.failed = true;
            qCWarning(lcUi).noquote()
                << QStringLiteral("[CreateTicket] Failed to upload file %1: %2").arg(i).arg(failure);
            _message(QStringLiteral("Failed to upload ") + file.name, false, 2000);
        }
        m_files.update(i, file);
    }
    m_uploads.clear();
    // The failed tiles stay a moment, then go, the last first.
    auto pause = OwnedPause(this, m_timing.beforeDropping);
    // When the pause reports false the coroutine ends without touching another member.
    if (!co_await std::move(pause))
        co_return false;
    // Counting down keeps the remaining indexes right: with rows 1 and 3 failed, removing row 3
    // first leaves row 1 where it was.
    for (int i = fileCount() - 1; i >= 0; --i) {
        if (!m_files.files().at(i).failed)
            continue;
        m_files.removeAt(i);
        Q_EMIT filesChanged();
        auto between = OwnedPause(this, m_timing.betweenDrops);
        if (!co_await std::move(between))
            co_return false;
    }
    qCInfo(lcUi).noquote() << QStringLiteral("[CreateTicket] Successfully uploaded %1 files").arg(uploaded->size());
    // The uploaded files stay listed: a failed post sends them again next time.
    for (int i = 0; i < fileCount(); ++i) {
        PickedFile file = m_files.files().at(i);
        file.uploaded = false;
        file.progress = 0;
        m_files.update(i, file);
    }
    // Ends the upload but not the submission, so the button changes from "Uploading files..." to
    // "Creating ticket..." while the ticket is posted.
    _setBusy(true, false);
    co_return true;
}

void CreateTicketController::_setBusy(bool submitting, bool uploading)
{
    // Repeated calls with the same state send no signals, so callers need not track what was set
    // before.
    if (m_submitting == submitting && m_uploading == uploading)
        return;
    m_submitting = submitting;
    m_uploading = uploading;
    Q_EMIT busyChanged();
    Q_EMIT filesChanged();
}

void CreateTicketController::_message(const QString& text, bool success, int ms) const
{
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(text, success ? ToastType::Success : ToastType::Error, ms);
}

} // namespace nimbrel
