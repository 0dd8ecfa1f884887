/*
 * Checks a chosen file against a fixed table of kinds, then either signals its path and name or
 * tells the refusal by a toast. QML reads the options and passes back the position of the chosen
 * one with the file's URL; that position indexes the same table, so the order of the rows matters
 * to both sides. Only the size is tested here: the name is not compared with the patterns.
 */
#include "attachment_picker.h"

#include "my_app.h"
#include "utils/toast_notification.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

namespace nimbrel {

const QList<AttachmentPicker::Option>& AttachmentPicker::table()
{
    // The last two numbers of a row must change together: the first is compared, the second is
    // printed. For images 30 × 1024 × 1024 = 31457280.
    static const QList<Option> options {
        {"Image", "image",
            {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.gif"),
                QStringLiteral("*.webp"), QStringLiteral("*.bmp"), QStringLiteral("*.heic")},
            31457280, 30},
        {"Video", "videocam",
            {QStringLiteral("*.mp4"), QStringLiteral("*.webm"), QStringLiteral("*.mov"), QStringLiteral("*.avi"),
                QStringLiteral("*.mkv")},
            314572800, 300},
        {"Audio", "music_note",
            {QStringLiteral("*.mp3"), QStringLiteral("*.wav"), QStringLiteral("*.ogg"), QStringLiteral("*.m4a"),
                QStringLiteral("*.aac"), QStringLiteral("*.flac")},
            31457280, 30},
        {"Document", "description",
            {QStringLiteral("*.pdf"), QStringLiteral("*.doc"), QStringLiteral("*.docx"), QStringLiteral("*.xls"),
                QStringLiteral("*.xlsx"), QStringLiteral("*.ppt"), QStringLiteral("*.pptx"), QStringLiteral("*.txt"),
                QStringLiteral("*.csv")},
            20971520, 20},
        {"Files", "folder_zip", {QStringLiteral("*")}, 1073741824, 1024},
    };
    return options;
}

AttachmentPicker::AttachmentPicker(QObject* parent)
    : QObject(parent)
{
}

QVariantList AttachmentPicker::options() const
{
    QVariantList out;
    for (const Option& o : table()) {
        // Label and patterns are joined into one dialog filter; the last row gives "Files (*)".
        out.append(QVariantMap {{QStringLiteral("label"), QString::fromLatin1(o.label)},
            {QStringLiteral("icon"), QString::fromLatin1(o.icon)},
            {QStringLiteral("filters"),
                QStringList {QString::fromLatin1(o.label) + QStringLiteral(" (") + o.patterns.join(QLatin1Char(' '))
                    + QLatin1Char(')')}}});
    }
    return out;
}

// An option outside the table gives the same empty text as a file that fits, so the caller has to
// check the index itself. For option 3, 20971520 bytes pass and 20971521 bytes give "Maximum size
// is 20MB".
QString AttachmentPicker::refusal(int option, qint64 size)
{
    if (option < 0 || option >= table().size() || size <= table().at(option).limit)
        return QString();
    return QStringLiteral("File too large. Maximum size is ") + QString::number(table().at(option).limitMb)
        + QStringLiteral("MB");
}

bool AttachmentPicker::choose(int option, const QUrl& file)
{
    // No file chosen: nothing happens.
    if (file.isEmpty() || option < 0 || option >= table().size())
        return false;
    const QFileInfo info(file.isLocalFile() ? file.toLocalFile() : file.toString());
    // False for a folder as well as for a path that does not exist, so both end in the same
    // message.
    if (!info.isFile()) {
        _error(QStringLiteral("Error picking file: ") + info.fileName() + QStringLiteral(" cannot be read"));
        return false;
    }
    if (const QString no = refusal(option, info.size()); !no.isEmpty()) {
        _error(no);
        return false;
    }
    Q_EMIT picked(info.absoluteFilePath(), info.fileName());
    return true;
}

void AttachmentPicker::pickerFailed(const QString& error)
{
    _error(QStringLiteral("Error picking file: ") + error);
}

void AttachmentPicker::_error(const QString& text) const
{
    // Without a root there is nowhere to show the toast and the text is dropped; choose() still
    // returns false.
    if (MyApp* root = MyApp::of(qmlEngine(this)))
        ToastNotification::forRoot(root)->show(text, ToastType::Error);
}

} // namespace nimbrel
