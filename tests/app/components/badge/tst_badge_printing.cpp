// Printing a visitor's badge to a real print queue: a CUPS scheduler of the
// test's own with cups-pdf queues (a queue that writes each job as a PDF
// file). This desktop's printing facility lists the scheduler's queues with
// its default; the badge is printed from the keyboard through the print
// preview and the client's print sheet, and the file the queue writes is
// read back: A4, its QR code the ticket.

#include "badge_desk.h"
#include "components/badge/badge_page.h"
#include "document_tools.h"
#include "private_cups.h"
#include "screenshot.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

const QString kPrintedTicket = QStringLiteral(
    R"({"id":"p-123","name":"Ada Lovelace","position":"Chief Technology Officer","company":"Analytical Engines Ltd","date":"2026-12-14","time":"09:00"})");

QSet<QString> pdfFilesIn(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

} // namespace

class TestBadgePrinting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = test::missingDocumentTools();
        QVERIFY2(missing.isEmpty(),
            qPrintable(QStringLiteral("missing (scripts/setup installs them): ") + missing.join(QLatin1Char(' '))));
        const QString failure = m_cups.start();
        if (!failure.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private print scheduler here: ") + failure));
        // Read by libcups and by Qt's CUPS support on their first use.
        qputenv("CUPS_SERVER", m_cups.server().toUtf8());
        // "Archive" comes first in the list, so the default is not simply the first row.
        QCOMPARE(m_cups.addPdfQueue(QStringLiteral("Archive"), false), QString());
        QCOMPARE(m_cups.addPdfQueue(QStringLiteral("BadgePDF"), true), QString());
        m_output = test::PrivateCups::pdfOutputDir();
        QVERIFY(!m_output.isEmpty());
    }

    void cleanupTestCase() { m_cups.stop(); }

    // The facility lists the scheduler's queues and marks its default; a
    // queue it does not know is refused in words.
    void facilityKnowsTheQueues()
    {
        host::CupsDocumentPrinter facility;
        const auto printers = facility.printers();
        QStringList names;
        QStringList defaults;
        for (const auto& printer : printers) {
            names << printer.name;
            if (printer.isDefault)
                defaults << printer.name;
        }
        QCOMPARE(names, QStringList({QStringLiteral("Archive"), QStringLiteral("BadgePDF")}));
        QCOMPARE(defaults, QStringList {QStringLiteral("BadgePDF")});

        platform::DocumentPrinter::Document document;
        document.title = QStringLiteral("Nothing");
        document.layout = BadgePage::pageLayout();
        document.paintPage = [](QPainter&, int) {};
        QCOMPARE(facility.print(document, QStringLiteral("NoSuchQueue"), 1),
            QStringLiteral("The printer \"NoSuchQueue\" is not available."));
        // Without the client's sheet nobody could choose: the request is refused.
        QCOMPARE(facility.printDocument(document), QStringLiteral("Printing is not available on this system."));
    }

    // Print, Print now, the default queue already chosen, two copies, Print:
    // the queue writes the badge, and a scanner reads the ticket from it.
    void printsTheBadgeByKeyboard()
    {
        const QSet<QString> before = pdfFilesIn(m_output);
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(d.previewOpen());
        QTRY_COMPARE(d.focused(), QStringLiteral("badgePrintNowButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(d.sheetStands("printSheet"));
        // The list has the keyboard, on its chosen row.
        QCOMPARE(d.focused(), QStringLiteral("printer_BadgePDF"));
        QQuickItem* list = d.item("printSheetPrinters");
        QCOMPARE(list->property("count").toInt(), 2);
        QCOMPARE(list->property("currentIndex").toInt(), 1); // BadgePDF, the default
        QVERIFY(d.item("printer_BadgePDF"));
        QVERIFY(test::saveScreenshot(d.view, test::screenshotPath(QStringLiteral("print-sheet-light-1280x720")), 100));

        // Up and Down move the choice; it comes back to the default.
        QTest::keyClick(&d.view, Qt::Key_Up);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QCOMPARE(d.focused(), QStringLiteral("printer_Archive"));
        QTest::keyClick(&d.view, Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        // Two copies: "Fewer copies" takes no keyboard at one copy.
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("printSheetMoreCopies"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(d.item("printSheetCopies")->property("text").toString(), QStringLiteral("2"));
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("printSheetPrint"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(d.lastToast(), QStringLiteral("Sent to BadgePDF"));
        QCOMPARE(d.lastToastType(), ToastNotification::ToastType::Success);
        QTRY_VERIFY(!d.item("printSheet"));
        QCOMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));

        // The queue writes its file once the job has gone through the filters.
        QString printed;
        const bool written = QTest::qWaitFor(
            [&] {
                const QSet<QString> now = pdfFilesIn(m_output) - before;
                if (now.isEmpty())
                    return false;
                const QString file = QDir(m_output).filePath(*now.cbegin());
                // Complete once pdfinfo can read it.
                if (test::pdfInfo(file, QStringLiteral("Pages")).isEmpty())
                    return false;
                printed = file;
                return true;
            },
            90000);
        QVERIFY2(written,
            qPrintable(
                QStringLiteral("no PDF in ") + m_output + QStringLiteral("; scheduler log:\n") + m_cups.errorLog()));
        const auto removePrinted = qScopeGuard([&] { QFile::remove(printed); });

        QCOMPARE(test::pdfInfo(printed, QStringLiteral("Pages")), QStringLiteral("2")); // the two copies
        QVERIFY2(test::pdfInfo(printed, QStringLiteral("Page size")).contains(QLatin1String("(A4)")),
            qPrintable(test::pdfInfo(printed, QStringLiteral("Page size"))));
        const QString png
            = test::rasterizePdf(printed, 150, test::screenshotPath(QStringLiteral("badge-page-cups-pdf")).chopped(4));
        QVERIFY(!png.isEmpty());
        QCOMPARE(test::decodeQr(png), kPrintedTicket);
    }

private:
    test::PrivateCups m_cups;
    QString m_output;
};

NIMBREL_TEST_MAIN(TestBadgePrinting)
#include "tst_badge_printing.moc"
