/*
 * Writes downloaded bytes to disk. downloadFile picks the folder, joins the cleaned name to it and
 * hands the path to writeFileReplacing, which also takes a path directly; a failure to open, write
 * or commit leaves as FileWriteException.
 */
#include "download_file.h"

#include "file_utils.h"
#include "text_exception.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace nimbrel {

QString downloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A folder the system names but that is missing, or is a plain file, is passed over too.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw FileWriteException(
            QStringLiteral("(downloads)"), QStringLiteral("the system names no downloads or documents folder"));
    QDir().mkpath(documents);
    return documents;
}

QString downloadFile(const QString& fileName, const QByteArray& bytes)
{
    const QString path = QDir(downloadFolder()).filePath(FileUtils::safeFileName(fileName));
    writeFileReplacing(path, bytes);
    return path;
}

void writeFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteException(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, which puts its own error text in place of the cause.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteException(path, reason);
    }
    // Only commit puts the finished data at the path; without it the destructor discards them.
    if (!file.commit())
        throw FileWriteException(path, file.errorString());
}

} // namespace nimbrel
