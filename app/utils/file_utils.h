#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// File kinds of attachments, told apart by the extension of a file name or
// URL: the text after the last ".", cut at the first "?", in lower case.
// Icons are names of the bundled "Material Icons" font.
class FileUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class FileKind { Image, Pdf, WordDocument, Spreadsheet, Other };
    Q_ENUM(FileKind)

    explicit FileUtils(QObject* parent); // QML builds it through create()
    static FileUtils* create(QQmlEngine* engine, QJSEngine*);

    // The text after the last "/", cut at the first "?":
    // ".../files/report.pdf?x=1" -> "report.pdf". Not safe for writing; see safeFileName.
    Q_INVOKABLE static QString getFileName(const QString& pathOrUrl);
    Q_INVOKABLE static QString extension(const QString& pathOrUrl);

    Q_INVOKABLE static bool isImage(const QString& pathOrUrl);
    Q_INVOKABLE static bool isPdf(const QString& pathOrUrl);
    Q_INVOKABLE static bool isWordDocument(const QString& pathOrUrl);
    Q_INVOKABLE static bool isExcelDocument(const QString& pathOrUrl);
    // Image, PDF, word processing, spreadsheet, in that order; the first match decides.
    Q_INVOKABLE static nimbrel::FileUtils::FileKind kind(const QString& pathOrUrl);

    // "image", "picture_as_pdf", "description", "table_chart" or "insert_drive_file".
    Q_INVOKABLE static QString getFileIcon(const QString& pathOrUrl);
    // Purple, red, blue, green or grey.
    Q_INVOKABLE static QColor getFileIconColor(const QString& pathOrUrl);

    // A name that is safe to write into a folder, made from a name that came
    // from a URL or a server: only the last component of any "/" or "\" path,
    // no drive prefix, no control or invisible formatting characters, none of
    // the characters Windows forbids, no leading dots or trailing dots and
    // blanks, no device name (CON, NUL, COM1, LPT1, …), at most 200
    // characters, and never empty ("download" stands in).
    Q_INVOKABLE static QString safeFileName(const QString& untrustedName);

    // Program, script, installer and shortcut types, by extension, which the
    // client never hands to the system to open.
    Q_INVOKABLE static bool isExecutableType(const QString& fileName);
    // The same judged by a written file's name and its content (an ELF or PE
    // program, a "#!" script, a desktop entry … under any name).
    static bool looksExecutable(const QString& filePath);
};

} // namespace nimbrel
