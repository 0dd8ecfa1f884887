#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace nimbrel {

// The folder downloads go to: the user's downloads folder when it exists,
// else the user's documents folder (created when missing).
QString downloadFolder();

// Saves `bytes` as `fileName` in the download folder, replacing a file of the
// same name, and returns the written path. The name is reduced to a plain
// safe name first (FileUtils::safeFileName). Throws FileWriteException.
QString downloadFile(const QString& fileName, const QByteArray& bytes);

// Writes `bytes` to `path` as a whole: a new file is written beside it and
// then takes the place of any file of that name, so a failed write leaves
// the old file in place. Throws FileWriteException.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

} // namespace nimbrel
