/*
 * Classifies files by the extension of a name or URL and turns foreign names into ones fit for
 * writing. The document type tests compare the result of extension() with short lists; kind() runs
 * them in turn, and the icon and its colour follow from kind(). safeFileName passes a name through
 * the helpers of the unnamed namespace in a fixed order, since an earlier step can expose
 * something that a later one has to catch. looksExecutable alone reads the file itself, after
 * isExecutableType has judged its name.
 */
#include "file_utils.h"

#include "root_owned.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>

namespace nimbrel {

namespace {

// Counted in UTF-16 units, as QString::size() does, not in bytes or visible characters.
constexpr qsizetype kMaxNameLength = 200;
// Includes the dot, so an extension of up to 19 characters after it survives the cut.
constexpr qsizetype kMaxKeptExtension = 20;

// Compares exactly, so the lists must hold lower-case extensions without a dot, the form
// extension() gives.
bool hasExtensionIn(const QString& pathOrUrl, std::initializer_list<QLatin1String> extensions)
{
    const QString ext = FileUtils::extension(pathOrUrl);
    for (const QLatin1String& e : extensions)
        if (ext == e)
            return true;
    return false;
}

// Control characters, invisible formatting (such as the right-to-left
// override that makes "exe.pdf" read backwards), line and paragraph
// separators and broken surrogate halves.
bool isUnwanted(QChar c, bool pairedSurrogate)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // With pairedSurrogate false a surrogate half counts as unwanted; withoutUnwanted deals with
    // whole pairs before it asks here.
    case QChar::Other_Surrogate:
        return !pairedSurrogate;
    default:
        return false;
    }
}

QString withoutUnwanted(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Keep a valid pair as a whole unless the character it forms is unwanted.
            const char32_t ucs4 = QChar::surrogateToUcs4(c, text.at(i + 1));
            // Each half by itself has the surrogate category, so only the joined code point shows
            // whether the pair is an invisible character such as the tag U+E0041.
            const auto category = QChar::category(ucs4);
            if (category != QChar::Other_Format && category != QChar::Other_Control)
                out.append(c).append(text.at(i + 1));
            ++i;
            continue;
        }
        if (!isUnwanted(c, false))
            out.append(c);
    }
    return out;
}

// No leading dots or blanks (no hidden files, no "..") and no trailing dots
// or blanks (which Windows drops, turning "x.exe." into "x.exe").
QString trimmedName(QString name)
{
    name = name.trimmed();
    qsizetype begin = 0;
    // Dots and blanks come off in any mixture: ". .a.txt. " becomes "a.txt".
    while (begin < name.size() && (name.at(begin) == QLatin1Char('.') || name.at(begin).isSpace()))
        ++begin;
    qsizetype end = name.size();
    // The bound end > begin stops a name of dots alone: for "..." both are 3 and the result is
    // empty, which safeFileName replaces.
    while (end > begin && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1).isSpace()))
        --end;
    return name.mid(begin, end - begin);
}

// An extension does not free a device name: "nul.tar.gz" has the base "NUL" and "com1 .txt" the
// base "COM1", both reserved, while "com10.txt" has a base of five characters and passes.
bool isDeviceName(const QString& name)
{
    // The device names apply to the part before the first dot, blanks ignored.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> kFixed = {
        QStringLiteral("CON"),
        QStringLiteral("PRN"),
        QStringLiteral("AUX"),
        QStringLiteral("NUL"),
        QStringLiteral("CLOCK$"),
        QStringLiteral("CONIN$"),
        QStringLiteral("CONOUT$"),
    };
    if (kFixed.contains(base))
        return true;
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar n = base.at(3);
        // Windows also reserves the superscript digits ¹ ² ³.
        return (n >= QLatin1Char('0') && n <= QLatin1Char('9')) || n == QChar(0x00B9) || n == QChar(0x00B2)
            || n == QChar(0x00B3);
    }
    return false;
}

// Cuts before the extension so that the file type survives: a name of 250 units ending in ".pdf"
// has its dot at 246, so its first 196 units and the 4 of the extension make 200.
QString shortened(const QString& name)
{
    if (name.size() <= kMaxNameLength)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype extLength = dot < 0 ? 0 : name.size() - dot;
    // A longer tail after the last dot is not taken for an extension, and the name is simply cut
    // at its end. That cut may leave a dot or blank last, which is why safeFileName trims once
    // more afterwards.
    if (extLength == 0 || extLength > kMaxKeptExtension)
        return name.left(kMaxNameLength);
    return name.left(kMaxNameLength - extLength) + name.mid(dot);
}

} // namespace

FileUtils::FileUtils(QObject* parent)
    : QObject(parent)
{
}

FileUtils* FileUtils::create(QQmlEngine* engine, QJSEngine*)
{
    // rootOwned gives back the root's existing FileUtils child or builds one with the root as
    // parent, so repeated calls for the same root share one object and the root deletes it.
    return MyApp::exposeToQml(engine, rootOwned<FileUtils>(MyApp::of(engine)));
}

QString FileUtils::getFileName(const QString& pathOrUrl)
{
    // A path that ends in "/" gives an empty name.
    const QString last = pathOrUrl.section(QLatin1Char('/'), -1);
    return last.section(QLatin1Char('?'), 0, 0);
}

QString FileUtils::extension(const QString& pathOrUrl)
{
    // Without a dot, section() gives the whole text, so "README" yields "readme" and not an empty
    // string. A caller that needs a real extension must look for the dot first, as
    // isExecutableType does.
    const QString afterDot = pathOrUrl.section(QLatin1Char('.'), -1);
    return afterDot.section(QLatin1Char('?'), 0, 0).toLower();
}

bool FileUtils::isImage(const QString& pathOrUrl)
{
    return hasExtensionIn(pathOrUrl,
        {QLatin1String("jpg"), QLatin1String("jpeg"), QLatin1String("png"), QLatin1String("gif"), QLatin1String("webp"),
            QLatin1String("bmp")});
}

bool FileUtils::isPdf(const QString& pathOrUrl)
{
    return hasExtensionIn(pathOrUrl, {QLatin1String("pdf")});
}

bool FileUtils::isWordDocument(const QString& pathOrUrl)
{
    return hasExtensionIn(pathOrUrl, {QLatin1String("doc"), QLatin1String("docx")});
}

bool FileUtils::isExcelDocument(const QString& pathOrUrl)
{
    return hasExtensionIn(pathOrUrl, {QLatin1String("xls"), QLatin1String("xlsx"), QLatin1String("csv")});
}

FileUtils::FileKind FileUtils::kind(const QString& pathOrUrl)
{
    // The lists behind these tests share no extension, so their order changes nothing now; it
    // starts to matter once an extension stands in two of them.
    if (isImage(pathOrUrl))
        return FileKind::Image;
    if (isPdf(pathOrUrl))
        return FileKind::Pdf;
    if (isWordDocument(pathOrUrl))
        return FileKind::WordDocument;
    if (isExcelDocument(pathOrUrl))
        return FileKind::Spreadsheet;
    return FileKind::Other;
}

QString FileUtils::getFileIcon(const QString& pathOrUrl)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // a kind added later; until it has a case, it gets the generic icon.
    switch (kind(pathOrUrl)) {
    case FileKind::Image:
        return QStringLiteral("image");
    case FileKind::Pdf:
        return QStringLiteral("picture_as_pdf");
    case FileKind::WordDocument:
        return QStringLiteral("description");
    case FileKind::Spreadsheet:
        return QStringLiteral("table_chart");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("insert_drive_file");
}

QColor FileUtils::getFileIconColor(const QString& pathOrUrl)
{
    // Rests on the same kind() as getFileIcon, so icon and colour agree for a given name.
    switch (kind(pathOrUrl)) {
    case FileKind::Image:
        return QColor(0x9C, 0x27, 0xB0); // purple
    case FileKind::Pdf:
        return QColor(0xF4, 0x43, 0x36); // red
    case FileKind::WordDocument:
        return QColor(0x21, 0x96, 0xF3); // blue
    case FileKind::Spreadsheet:
        return QColor(0x4C, 0xAF, 0x50); // green
    case FileKind::Other:
        break;
    }
    return QColor(0x9E, 0x9E, 0x9E); // grey
}

QString FileUtils::safeFileName(const QString& untrustedName)
{
    // Folders: only what follows the last separator of either kind.
    QString name = untrustedName;
    // lastIndexOf gives -1 for a separator that is absent, so the maximum is the later of the two,
    // or -1 to keep the whole name. "dir/" leaves nothing and ends as "download".
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0)
        name = name.mid(separator + 1);

    // Runs before the drive check, since an invisible character between "C" and ":" would
    // otherwise hide the prefix from it.
    name = withoutUnwanted(name);

    // A drive-relative prefix such as "C:evil.exe".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 0x80)
        name = name.mid(2);

    // Must follow the drive check, or "C:evil.exe" would turn into "C_evil.exe" instead of
    // "evil.exe". A query is not cut off as in getFileName: "report.pdf?x=1" becomes
    // "report.pdf_x=1".
    for (QChar& c : name) {
        switch (c.unicode()) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '?':
        case '*':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }

    // The first trim removes trailing dots so that shortened() finds the real extension; the
    // second clears what the cut may leave at the end.
    name = trimmedName(shortened(trimmedName(name)));
    // Names such as "..", "C:" or one of control characters alone end up here.
    if (name.isEmpty())
        return QStringLiteral("download");
    // Checked after the trimming, which can uncover a device name: " .CON.txt" is trimmed to
    // "CON.txt" and becomes "_CON.txt".
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

bool FileUtils::isExecutableType(const QString& fileName)
{
    // Entries are lower case and without a dot, to match extension(). The set is built once, on
    // the first call.
    static const QSet<QString> kExecutable = {
        // Windows programs, installers, scripts, shortcuts and registry files
        QStringLiteral("exe"),
        QStringLiteral("msi"),
        QStringLiteral("msp"),
        QStringLiteral("mst"),
        QStringLiteral("bat"),
        QStringLiteral("cmd"),
        QStringLiteral("com"),
        QStringLiteral("scr"),
        QStringLiteral("pif"),
        QStringLiteral("cpl"),
        QStringLiteral("msc"),
        QStringLiteral("ps1"),
        QStringLiteral("ps1xml"),
        QStringLiteral("ps2"),
        QStringLiteral("psc1"),
        QStringLiteral("psd1"),
        QStringLiteral("psm1"),
        QStringLiteral("pssc"),
        QStringLiteral("vb"),
        QStringLiteral("vbe"),
        QStringLiteral("vbs"),
        QStringLiteral("js"),
        QStringLiteral("jse"),
        QStringLiteral("ws"),
        QStringLiteral("wsc"),
        QStringLiteral("wsf"),
        QStringLiteral("wsh"),
        QStringLiteral("hta"),
        QStringLiteral("lnk"),
        QStringLiteral("url"),
        QStringLiteral("scf"),
        QStringLiteral("reg"),
        QStringLiteral("inf"),
        QStringLiteral("ins"),
        QStringLiteral("isp"),
        QStringLiteral("job"),
        QStringLiteral("gadget"),
        QStringLiteral("chm"),
        QStringLiteral("dll"),
        QStringLiteral("sys"),
        QStringLiteral("ocx"),
        QStringLiteral("drv"),
        QStringLiteral("application"),
        QStringLiteral("appref-ms"),
        QStringLiteral("appx"),
        QStringLiteral("appxbundle"),
        QStringLiteral("msix"),
        QStringLiteral("msixbundle"),
        QStringLiteral("xbap"),
        QStringLiteral("xll"),
        QStringLiteral("settingcontent-ms"),
        QStringLiteral("library-ms"),
        QStringLiteral("iso"),
        QStringLiteral("img"),
        QStringLiteral("vhd"),
        QStringLiteral("vhdx"),
        // Java, Python, Perl, Ruby, PHP
        QStringLiteral("jar"),
        QStringLiteral("jnlp"),
        QStringLiteral("py"),
        QStringLiteral("pyc"),
        QStringLiteral("pyw"),
        QStringLiteral("pyz"),
        QStringLiteral("pl"),
        QStringLiteral("rb"),
        QStringLiteral("php"),
        // Linux and macOS programs, scripts, packages and launchers
        QStringLiteral("sh"),
        QStringLiteral("bash"),
        QStringLiteral("zsh"),
        QStringLiteral("csh"),
        QStringLiteral("ksh"),
        QStringLiteral("fish"),
        QStringLiteral("command"),
        QStringLiteral("run"),
        QStringLiteral("bin"),
        QStringLiteral("out"),
        QStringLiteral("elf"),
        QStringLiteral("desktop"),
        QStringLiteral("appimage"),
        QStringLiteral("deb"),
        QStringLiteral("rpm"),
        QStringLiteral("snap"),
        QStringLiteral("flatpak"),
        QStringLiteral("flatpakref"),
        QStringLiteral("apk"),
        QStringLiteral("so"),
        QStringLiteral("ko"),
        QStringLiteral("app"),
        QStringLiteral("pkg"),
        QStringLiteral("dmg"),
    };
    // Folders go first so that a dot in one of them does not count: "v1.2/readme" has no
    // extension.
    const QString name = QFileInfo(fileName).fileName();
    // Without this test a file named just "run" or "sh" would count as executable, because
    // extension() gives the whole name when there is no dot.
    if (!name.contains(QLatin1Char('.')))
        return false;
    // Only the last extension decides: "photo.jpg.exe" matches, "setup.exe.pdf" does not.
    return kExecutable.contains(extension(name));
}

bool FileUtils::looksExecutable(const QString& filePath)
{
    // The name test needs no file access, so the content is read only when the name gives no
    // match.
    if (isExecutableType(filePath))
        return true;
    static const QLatin1String kExecutableMimeTypes[] = {
        QLatin1String("application/x-executable"),
        QLatin1String("application/x-pie-executable"),
        QLatin1String("application/x-sharedlib"),
        QLatin1String("application/x-ms-dos-executable"),
        QLatin1String("application/x-msdownload"),
        QLatin1String("application/vnd.microsoft.portable-executable"),
        QLatin1String("application/x-msi"),
        QLatin1String("application/x-ms-shortcut"),
        QLatin1String("application/x-shellscript"),
        QLatin1String("application/x-desktop"),
        QLatin1String("application/x-perl"),
        QLatin1String("text/x-python"),
        QLatin1String("text/x-python3"),
        QLatin1String("application/x-ruby"),
        QLatin1String("application/x-java-archive"),
        QLatin1String("application/x-php"),
    };
    // MatchContent leaves the name out, so a shell script called "notes.txt" can still be
    // recognised by its first line. Content of no known type gives application/octet-stream, which
    // matches nothing in the list.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchContent);
    // inherits() also accepts subtypes and aliases, so a type need not carry exactly the listed
    // name.
    for (const QLatin1String& name : kExecutableMimeTypes)
        if (type.inherits(name))
            return true;
    return false;
}

} // namespace nimbrel
