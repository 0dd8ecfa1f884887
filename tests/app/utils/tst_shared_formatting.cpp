// Time formatting of booking slots, file kinds and safe file names.

#include "test_main.h"
#include "utils/file_utils.h"
#include "utils/time_formatter.h"

#include <QtTest/QTest>

using namespace nimbrel;

// Table-driven checks of pure text functions: each _data() slot fills the rows, and the slot of
// the same name runs once per row. The functions are called directly on their classes and no state
// passes from one row to the next.
class TestSharedFormatting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatToAMPM_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Hour 0 is written as 12 AM, so 00:05 becomes 12:05 AM, while hour 12 in the next row
        // stays 12 and turns to PM.
        QTest::newRow("midnight hour") << QStringLiteral("00:05") << QStringLiteral("12:05 AM");
        QTest::newRow("noon") << QStringLiteral("12:30") << QStringLiteral("12:30 PM");
        QTest::newRow("afternoon") << QStringLiteral("14:00") << QStringLiteral("2:00 PM");
        // Both parts are read as numbers and written anew: the minutes are padded to two digits, 7
        // to 07, and the hour is not padded, so 09:30 below loses its zero.
        QTest::newRow("single digits") << QStringLiteral("9:7") << QStringLiteral("9:07 AM");
        QTest::newRow("morning with zeros") << QStringLiteral("09:30") << QStringLiteral("9:30 AM");
        QTest::newRow("last minute") << QStringLiteral("23:59") << QStringLiteral("11:59 PM");
        QTest::newRow("one o'clock") << QStringLiteral("01:00") << QStringLiteral("1:00 AM");
        // From here on the input is not two numbers around one colon, and such text comes back
        // unchanged instead of as an error or an empty string.
        QTest::newRow("no colon") << QStringLiteral("0930") << QStringLiteral("0930");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("three parts") << QStringLiteral("10:30:00") << QStringLiteral("10:30:00");
        QTest::newRow("hour not a number") << QStringLiteral("ab:30") << QStringLiteral("ab:30");
        QTest::newRow("minutes not a number") << QStringLiteral("10:xx") << QStringLiteral("10:xx");
        QTest::newRow("minutes missing") << QStringLiteral("10:") << QStringLiteral("10:");
    }
    void formatToAMPM()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TimeFormatter::formatToAMPM(input), expected);
    }

    void calculateEndTime_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("expected");
        // The end time stays in the 24-hour form with two-digit parts; turning it into AM and PM
        // is left to the range functions tested below.
        QTest::newRow("one hour") << QStringLiteral("10:00") << QStringLiteral("ONE_HOUR") << QStringLiteral("11:00");
        QTest::newRow("two hours") << QStringLiteral("09:30") << QStringLiteral("TWO_HOURS") << QStringLiteral("11:30");
        QTest::newRow("three hours, lower case")
            << QStringLiteral("10:00") << QStringLiteral("three_hours") << QStringLiteral("13:00");
        QTest::newRow("four hours") << QStringLiteral("08:15") << QStringLiteral("FOUR_HOURS")
                                    << QStringLiteral("12:15");
        // The duration name is matched without regard to case, and the start is normalised on the
        // way: 7:5 plus five hours gives 12:05.
        QTest::newRow("five hours, mixed case")
            << QStringLiteral("7:5") << QStringLiteral("Five_Hours") << QStringLiteral("12:05");
        QTest::newRow("six hours") << QStringLiteral("06:00") << QStringLiteral("SIX_HOURS") << QStringLiteral("12:00");
        // A name that is not recognised, or an empty one, counts as four hours: 10 + 4 = 14.
        QTest::newRow("unknown name counts four")
            << QStringLiteral("10:00") << QStringLiteral("HALF_DAY") << QStringLiteral("14:00");
        QTest::newRow("empty name counts four") << QStringLiteral("10:00") << QString() << QStringLiteral("14:00");
        // The hour is not wrapped at midnight: 22 + 4 gives 26:00, not 02:00, so a caller must be
        // ready for hours above 23.
        QTest::newRow("past midnight keeps the sum")
            << QStringLiteral("22:00") << QStringLiteral("FOUR_HOURS") << QStringLiteral("26:00");
        // A start that cannot be parsed is returned as it is, and the duration is not applied.
        QTest::newRow("malformed start") << QStringLiteral("ten") << QStringLiteral("ONE_HOUR")
                                         << QStringLiteral("ten");
    }
    void calculateEndTime()
    {
        QFETCH(QString, start);
        QFETCH(QString, duration);
        QFETCH(QString, expected);
        QCOMPARE(TimeFormatter::calculateEndTime(start, duration), expected);
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("endOrDuration");
        // Selects the function under test: true reads the second column as a duration name, false
        // reads it as an end time.
        QTest::addColumn<bool>("isDuration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slot of two hours")
            << QStringLiteral("09:30") << QStringLiteral("TWO_HOURS") << true << QStringLiteral("9:30 AM - 11:30 AM");
        // The end is calculated first and both ends are formatted afterwards: 11 + 3 = 14, shown
        // as 2:00 PM, so each end carries its own AM or PM.
        QTest::newRow("slot across noon")
            << QStringLiteral("11:00") << QStringLiteral("three_hours") << true << QStringLiteral("11:00 AM - 2:00 PM");
        // The fallback of four hours reaches the slot text too: 13 + 4 = 17, shown as 5:00 PM.
        QTest::newRow("slot with unknown duration")
            << QStringLiteral("13:00") << QStringLiteral("?") << true << QStringLiteral("1:00 PM - 5:00 PM");
        // The bad start passes through both steps unchanged, first as the calculated end and then
        // as formatted text, so it appears twice.
        QTest::newRow("malformed slot start")
            << QStringLiteral("soon") << QStringLiteral("ONE_HOUR") << true << QStringLiteral("soon - soon");
        QTest::newRow("range") << QStringLiteral("00:05") << QStringLiteral("12:30") << false
                               << QStringLiteral("12:05 AM - 12:30 PM");
        // Each end is formatted by itself, so a bad end does not spoil the good start.
        QTest::newRow("range with a bad end")
            << QStringLiteral("14:00") << QStringLiteral("later") << false << QStringLiteral("2:00 PM - later");
    }
    void ranges()
    {
        QFETCH(QString, start);
        QFETCH(QString, endOrDuration);
        QFETCH(bool, isDuration);
        QFETCH(QString, expected);
        const QString result = isDuration ? TimeFormatter::formatBookingTimeSlot(start, endOrDuration)
                                          : TimeFormatter::formatTimeRange(start, endOrDuration);
        QCOMPARE(result, expected);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("url with query") << QStringLiteral("https://h.example/files/report.pdf?x=1")
                                        << QStringLiteral("report.pdf");
        QTest::newRow("plain name") << QStringLiteral("photo.png") << QStringLiteral("photo.png");
        QTest::newRow("server path") << QStringLiteral("/uploads/tickets/7/a.docx") << QStringLiteral("a.docx");
        // Nothing follows the last slash, so the name is empty; the folder before it is not used
        // in its place.
        QTest::newRow("trailing slash") << QStringLiteral("https://h.example/files/") << QString();
        QTest::newRow("query only") << QStringLiteral("https://h.example/files/?a=b") << QString();
    }
    void fileName()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(FileUtils::getFileName(input), expected);
    }

    // Kind, icon and colour by extension; the first matching kind decides.
    void fileKinds_data()
    {
        QTest::addColumn<QString>("input");
        // The enum travels through the table as an int and is cast back in fileKinds().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("colour");
        const auto row
            = [](const char* name, const char* input, FileUtils::FileKind kind, const char* icon, const char* colour) {
                  QTest::newRow(name) << QString::fromUtf8(input) << static_cast<int>(kind) << QString::fromLatin1(icon)
                                      << QString::fromLatin1(colour);
              };
        using K = FileUtils::FileKind;
        row("jpg", "a.jpg", K::Image, "image", "#9c27b0");
        row("JPEG upper case", "B.JPEG", K::Image, "image", "#9c27b0");
        row("png url with query", "https://h/files/p.png?size=2", K::Image, "image", "#9c27b0");
        row("gif", "x.gif", K::Image, "image", "#9c27b0");
        row("webp", "x.webp", K::Image, "image", "#9c27b0");
        row("bmp", "x.bmp", K::Image, "image", "#9c27b0");
        row("pdf upper case", "report.PDF", K::Pdf, "picture_as_pdf", "#f44336");
        row("pdf url with query", "https://h/files/report.pdf?x=1", K::Pdf, "picture_as_pdf", "#f44336");
        row("doc", "letter.doc", K::WordDocument, "description", "#2196f3");
        row("docx", "letter.docx", K::WordDocument, "description", "#2196f3");
        row("xls", "sheet.xls", K::Spreadsheet, "table_chart", "#4caf50");
        row("xlsx", "sheet.xlsx", K::Spreadsheet, "table_chart", "#4caf50");
        row("csv", "data.CSV", K::Spreadsheet, "table_chart", "#4caf50");
        row("zip", "bundle.zip", K::Other, "insert_drive_file", "#9e9e9e");
        // Only the text after the last dot counts, so "pdf" as the base name does not make a PDF.
        row("pdf only inside the name", "pdf.txt", K::Other, "insert_drive_file", "#9e9e9e");
        row("no extension", "README", K::Other, "insert_drive_file", "#9e9e9e");
        row("double extension decides by the last", "scan.pdf.png", K::Image, "image", "#9c27b0");
    }
    void fileKinds()
    {
        QFETCH(QString, input);
        QFETCH(int, kind);
        QFETCH(QString, icon);
        QFETCH(QString, colour);
        const auto k = static_cast<FileUtils::FileKind>(kind);
        QCOMPARE(FileUtils::kind(input), k);
        // The four yes-or-no questions must agree with kind(). Each is compared in every row, so a
        // second match for one file fails as well, and for K::Other all four must be false.
        QCOMPARE(FileUtils::isImage(input), k == FileUtils::FileKind::Image);
        QCOMPARE(FileUtils::isPdf(input), k == FileUtils::FileKind::Pdf);
        QCOMPARE(FileUtils::isWordDocument(input), k == FileUtils::FileKind::WordDocument);
        QCOMPARE(FileUtils::isExcelDocument(input), k == FileUtils::FileKind::Spreadsheet);
        QCOMPARE(FileUtils::getFileIcon(input), icon);
        // QColor::name() gives lower-case #rrggbb, so the colours in the table have to be written
        // that way.
        QCOMPARE(FileUtils::getFileIconColor(input).name(), colour);
    }

    // Names from URLs and servers, reduced to plain names that stay in their folder.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The expected text is read as UTF-8 because some rows hold letters outside ASCII.
        const auto row = [](const char* name, const QString& input, const char* expected) {
            QTest::newRow(name) << input << QString::fromUtf8(expected);
        };
        row("ordinary", QStringLiteral("report.pdf"), "report.pdf");
        row("unicode kept", QStringLiteral(u"relatório final.pdf"), "relatório final.pdf");
        row("parent folders", QStringLiteral("../../etc/passwd"), "passwd");
        // A backslash separates folders just as a slash does, and only the last component is kept.
        row("windows parent folders", QStringLiteral("..\\..\\x.exe"), "x.exe");
        row("windows absolute path", QStringLiteral("C:\\Windows\\x"), "x");
        row("unix absolute path", QStringLiteral("/etc/shadow"), "shadow");
        row("unc path", QStringLiteral("\\\\server\\share\\doc.txt"), "doc.txt");
        // A drive prefix is dropped even with no separator after it. A colon further inside a name
        // is replaced by an underscore instead, as in the rows with forbidden characters.
        row("drive relative", QStringLiteral("C:evil.exe"), "evil.exe");
        // Windows reserves these names for devices, in any case and also with an extension. The
        // underscore in front turns them into ordinary file names.
        row("device CON", QStringLiteral("CON"), "_CON");
        row("device nul with extension", QStringLiteral("nul.txt"), "_nul.txt");
        row("device COM1", QStringLiteral("com1.log"), "_com1.log");
        row("device LPT9", QStringLiteral("LPT9"), "_LPT9");
        row("device with blank before the dot", QStringLiteral("aux .txt"), "_aux .txt");
        // Windows also accepts the superscript digits as port numbers, so this name is reserved
        // like COM1.
        row("device with superscript digit", QStringLiteral(u"COM¹"), "_COM¹");
        row("console input", QStringLiteral("conin$"), "_conin$");
        // The whole base name has to match: CONSOLE merely begins with CON, and COM10 has one
        // digit too many.
        row("not a device: longer name", QStringLiteral("CONSOLE.txt"), "CONSOLE.txt");
        row("not a device: COM10", QStringLiteral("COM10"), "COM10");
        // Control characters are removed without a replacement, unlike the forbidden printable
        // ones further down, which become underscores.
        row("control characters", QStringLiteral("re\nport\t\x01.pdf"), "report.pdf");
        // The literal is split because b is a hexadecimal digit: written in one piece, the escape
        // would swallow it and no longer mean the delete character.
        row("delete character",
            QStringLiteral("a\x7f"
                           "b.txt"),
            "ab.txt");
        // U+202E reverses how the following text is displayed, so "fdp.exe" would look like
        // "exe.pdf". Without it the real ending is visible.
        row("right-to-left override", QStringLiteral(u"invoice\u202Efdp.exe"), "invoicefdp.exe");
        row("zero-width space", QStringLiteral(u"a\u200Bb.txt"), "ab.txt");
        // The length 7 is given explicitly, since a conversion without it would stop at the NUL
        // and test only "a".
        row("nul character", QString::fromUtf8("a\0b.txt", 7), "ab.txt");
        row("forbidden characters", QStringLiteral("a<b>c:d\"e|f?g*h.txt"), "a_b_c_d_e_f_g_h.txt");
        // On NTFS the text after the colon would name a stream of file.txt; with the underscore it
        // is part of a normal name.
        row("alternate data stream", QStringLiteral("file.txt:hidden"), "file.txt_hidden");
        // "download" stands in whenever nothing usable is left, so the result is never empty.
        row("empty", QString(), "download");
        row("only blanks", QStringLiteral("   "), "download");
        row("only dots", QStringLiteral("..."), "download");
        row("parent only", QStringLiteral(".."), "download");
        // The last component after the separator is empty, and the folder's name is not taken
        // instead.
        row("trailing separator", QStringLiteral("folder/"), "download");
        row("only control characters", QStringLiteral("\r\n\t"), "download");
        // Leading dots are stripped, so the saved file is not a hidden one on Unix.
        row("hidden file", QStringLiteral(".bashrc"), "bashrc");
        // Dots and blanks at the end are removed in any mixture, not just one kind. Windows drops
        // them itself, which would give the file another name than the one checked.
        row("trailing dots and blanks", QStringLiteral("x.exe. . "), "x.exe");
        row("blanks around", QStringLiteral("  notes.txt  "), "notes.txt");
        // The limit is 200 characters, and the base name is cut rather than the extension: 196 + 4
        // for ".pdf" = 200.
        row("long name keeps its extension", QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"),
            qPrintable(QString(196, QLatin1Char('a')) + QStringLiteral(".pdf")));
    }
    void safeFileName()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The checks after the comparison hold for every row, so a new row with a careless
        // expected value still fails when its result is not a plain name.
        const QString safe = FileUtils::safeFileName(input);
        QCOMPARE(safe, expected);
        // Whatever came in, the result is one plain component.
        QVERIFY(!safe.isEmpty());
        QVERIFY(!safe.contains(QLatin1Char('/')));
        QVERIFY(!safe.contains(QLatin1Char('\\')));
        QVERIFY(!safe.contains(QLatin1Char(':')));
        QVERIFY(safe != QLatin1String(".") && safe != QLatin1String(".."));
        QVERIFY(safe.size() <= 200);
        // Reducing twice changes nothing.
        QCOMPARE(FileUtils::safeFileName(safe), safe);
    }

    void executableTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        // The extension doubles as the row name. EXE and AppImage are in the list to cover upper
        // and mixed case.
        for (const char* ext : {"exe", "msi", "bat", "cmd", "com", "scr", "ps1", "psm1", "vbs", "js", "jse", "wsf",
                 "hta", "jar", "sh", "bash", "run", "bin", "desktop", "AppImage", "deb", "rpm", "apk", "lnk", "reg",
                 "dll", "so", "EXE", "py"})
            QTest::newRow(ext) << QStringLiteral("file.") + QString::fromLatin1(ext) << true;
        // The last extension decides, in both directions: invoice.pdf.exe is executable and
        // setup.exe.pdf is not.
        QTest::newRow("pdf then exe") << QStringLiteral("invoice.pdf.exe") << true;
        QTest::newRow("pdf") << QStringLiteral("invoice.pdf") << false;
        QTest::newRow("docx") << QStringLiteral("letter.docx") << false;
        QTest::newRow("png") << QStringLiteral("photo.png") << false;
        // Without a dot there is no extension, even if the whole name reads like one.
        QTest::newRow("no extension named like one") << QStringLiteral("exe") << false;
        QTest::newRow("exe then pdf") << QStringLiteral("setup.exe.pdf") << false;
    }
    void executableTypes()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QCOMPARE(FileUtils::isExecutableType(name), executable);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestSharedFormatting)
#include "tst_shared_formatting.moc"
