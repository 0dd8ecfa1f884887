// A visitor's access badge rendered offscreen: its QR code read back by a
// scanner (zbarimg) from the screen in both themes, module by module on
// whole pixels; the printed page as a PDF (A4, vectors only, the QR code
// read back, the cut marks in place); the keyboard path through "Share",
// "Copy" and "Print" with the share sheet, the print preview and the print
// sheet; the failures' messages; and pictures in both themes.

#include "badge_desk.h"
#include "components/badge/access_badge_controller.h"
#include "components/badge/badge_page.h"
#include "components/badge/qr_code.h"
#include "document_tools.h"
#include "find_item.h"
#include "platform/linux/client_share_sheet.h"
#include "platform/linux/cups_document_printer.h"
#include "platform/platform_registry.h"
#include "providers/theme_data.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace nimbrel;

namespace {

const QString kTicket = QStringLiteral(
    R"({"id":"p-123","name":"Ada Lovelace","position":"Chief Technology Officer","company":"Analytical Engines Ltd","date":"2026-12-14","time":"09:00"})");
const QString kLink = QStringLiteral("https://visit.example.com/attendee/p-123");

// The picture of an item, cut from a grab of its window.
QImage badgePicture(const QImage& window, QQuickItem* item, int margin = 0)
{
    const QRect rect
        = item->mapRectToScene(item->boundingRect()).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    return window.copy(rect);
}

// Whether the colour at `pixel` is `expected` within `tolerance` a channel.
bool nearColour(QRgb pixel, QRgb expected, int tolerance)
{
    return qAbs(qRed(pixel) - qRed(expected)) <= tolerance && qAbs(qGreen(pixel) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

} // namespace

class TestAccessBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = test::missingDocumentTools();
        QVERIFY2(missing.isEmpty(),
            qPrintable(QStringLiteral("missing (scripts/setup installs them): ") + missing.join(QLatin1Char(' '))));
        // No print server answers here: the print sheet finds no printers
        // whatever this machine has set up. The port was free a moment ago.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray server = "127.0.0.1:" + QByteArray::number(closed.serverPort());
        closed.close();
        qputenv("CUPS_SERVER", server);
    }

    // The card says what the visit is, with the settings' link and venue.
    void cardTexts()
    {
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        QCOMPARE(d.controller()->ticketData(), kTicket);
        QCOMPARE(d.controller()->visitorLink(), kLink);
        QCOMPARE(d.item("accessBadgeOffice")->property("text").toString(), QStringLiteral("Lisbon Office"));
        QCOMPARE(d.item("accessBadgeName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(
            d.item("accessBadgePosition")->property("text").toString(), QStringLiteral("Chief Technology Officer"));
        QCOMPARE(d.item("accessBadgeDateValue")->property("text").toString(), QStringLiteral("Dec 14"));
        QCOMPARE(d.item("accessBadgeDateCaption")->property("text").toString(), QStringLiteral("2026"));
        QCOMPARE(d.item("accessBadgeTimeCaption")->property("text").toString(), QStringLiteral("to 12:00"));
        QCOMPARE(d.item("accessBadgeDurationValue")->property("text").toString(), QStringLiteral("3h"));
        QCOMPARE(d.item("accessBadgeTicketNumber")->property("text").toString(), QStringLiteral("#B4A39281"));
        QCOMPARE(d.item("accessBadgeFront")->size(), QSizeF(400, 462));

        // Without a position the card says "Visitor"; without a person id
        // the booking's id stands in, in the code and in the link.
        d.badge()->setProperty("position", QString());
        d.badge()->setProperty("personId", QString());
        QCOMPARE(d.item("accessBadgePosition")->property("text").toString(), QStringLiteral("Visitor"));
        QCOMPARE(d.item("accessBadgeQr")->property("text").toString(),
            QStringLiteral(R"({"id":"64f1c2a9e8b7d6c5b4a39281","name":"Ada Lovelace","position":null,)"
                           R"("company":"Analytical Engines Ltd","date":"2026-12-14","time":"09:00"})"));
        QCOMPARE(d.controller()->visitorLink(),
            QStringLiteral("https://visit.example.com/attendee/64f1c2a9e8b7d6c5b4a39281"));

        // The longest texts (two lines of name, three of position and of
        // company, the rest elided) keep clear of the lower part.
        const QString words
            = QStringLiteral("Senior Principal Vice President of Strategic Partnerships and Operations");
        d.badge()->setProperty("visitorName",
            QStringLiteral("Maria Eduarda dos Santos Albuquerque Cavalcanti de Oliveira Bragança e Silva Menezes"));
        d.badge()->setProperty("position", words);
        d.badge()->setProperty("company", words);
        QCOMPARE(d.item("accessBadgeName")->property("lineCount").toInt(), 2);
        QVERIFY(d.item("accessBadgeName")->property("truncated").toBool());
        QCOMPARE(d.item("accessBadgePosition")->property("lineCount").toInt(), 3);
        QCOMPARE(d.item("accessBadgeCompany")->property("lineCount").toInt(), 3);
        QQuickItem* details = d.item("accessBadgeDetails");
        QQuickItem* divider = d.item("accessBadgeLowerDivider");
        QVERIFY2(details->y() + details->height() < divider->y(),
            qPrintable(
                QStringLiteral("%1 + %2 against %3").arg(details->y()).arg(details->height()).arg(divider->y())));
        QVERIFY(test::saveScreenshot(
            d.view, test::screenshotPath(QStringLiteral("access-badge-long-texts-light-1280x720")), 100));

        // Without actions the badge is the card alone.
        QVERIFY(d.item("accessBadgeActions")->isVisible());
        d.badge()->setProperty("showActions", false);
        QVERIFY(!d.item("accessBadgeActions")->isVisible());
        QCOMPARE(d.badge()->implicitHeight(), 462.0);
    }

    // The code on screen is read back by a scanner, and every module is a
    // square of whole pixels in exactly one of the two colours.
    void qrOnScreen_data()
    {
        QTest::addColumn<bool>("dark");
        // After the first frame: the whole badge moves by `shift` pixels, or
        // the visitor is renamed (a new code replaces the drawn one).
        QTest::addColumn<double>("shift");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("light") << false << 0.0 << QString();
        QTest::newRow("dark") << true << 0.0 << QString();
        QTest::newRow("light, the badge moved by half a pixel") << false << 0.5 << QString();
        QTest::newRow("dark, the badge moved by a third of a pixel") << true << 1.0 / 3 << QString();
        QTest::newRow("light, renamed") << false << 0.0 << QStringLiteral("Augusta Ada King, Countess of Lovelace");
    }
    void qrOnScreen()
    {
        QFETCH(bool, dark);
        QFETCH(double, shift);
        QFETCH(QString, renamed);
        test::BadgeDesk d(dark);
        QVERIFY(d.show());
        QQuickItem* qr = d.item("accessBadgeQr");
        QVERIFY(qr);
        QString ticket = kTicket;
        if (shift != 0 || !renamed.isEmpty())
            (void)test::grabAfterFrame(d.view, 50); // drawn once as it was
        if (shift != 0) {
            QObject* anchors = d.badge()->property("anchors").value<QObject*>();
            anchors->setProperty("horizontalCenterOffset", shift);
            d.badge()->setY(d.badge()->y() + shift);
            QVERIFY(qr->mapToScene(QPointF(0, 0)).x() != std::floor(qr->mapToScene(QPointF(0, 0)).x()));
        }
        if (!renamed.isEmpty()) {
            d.badge()->setProperty("visitorName", renamed);
            ticket.replace(QStringLiteral("Ada Lovelace"), renamed);
            QCOMPARE(d.controller()->ticketData(), ticket);
        }
        const QImage window = test::grabAfterFrame(d.view, 100).convertToFormat(QImage::Format_RGB32);
        QTRY_VERIFY(qr->property("modulePixels").toInt() > 0);

        const ThemeData look = dark ? ThemeData::dark() : ThemeData::light();
        const QRgb fg = look.qrModule.rgb();
        const QRgb bg = look.qrTile.rgb();
        const QImage area = badgePicture(window, qr);
        // The code's extent: the dark finder patterns sit in three corners.
        QRect extent;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (area.pixel(x, y) == fg)
                    extent |= QRect(x, y, 1, 1);
        const QrMatrix matrix = qr::moduleMatrix(ticket);
        const int pixels = qr->property("modulePixels").toInt();
        QCOMPARE(qr->property("moduleCount").toInt(), matrix.size());
        QCOMPARE(extent.width(), matrix.size() * pixels);
        QCOMPARE(extent.height(), matrix.size() * pixels);
        // Centred, to the pixel.
        QVERIFY(qAbs(extent.left() - (area.width() - extent.right() - 1)) <= 1);
        for (int my = 0; my < matrix.size(); ++my) {
            for (int mx = 0; mx < matrix.size(); ++mx) {
                const QRgb expected = matrix.dark(mx, my) ? fg : bg;
                for (int py = 0; py < pixels; ++py)
                    for (int px = 0; px < pixels; ++px) {
                        const QRgb got = area.pixel(extent.left() + mx * pixels + px, extent.top() + my * pixels + py);
                        if (got != expected)
                            QFAIL(qPrintable(QStringLiteral("module %1,%2 pixel %3,%4 is %5")
                                                 .arg(mx)
                                                 .arg(my)
                                                 .arg(px)
                                                 .arg(py)
                                                 .arg(QColor(got).name())));
                    }
            }
        }

        // The tile as a scanner sees it; the dark theme's light-on-dark code
        // is read as a scanner reads a negative.
        QImage tile = badgePicture(window, qr->parentItem());
        if (dark)
            tile.invertPixels();
        QImage framed(tile.width() + 40, tile.height() + 40, QImage::Format_RGB32);
        framed.fill(Qt::white);
        QPainter(&framed).drawImage(20, 20, tile);
        const QString png = test::screenshotPath(
            QStringLiteral("access-badge-qr-%1%2%3")
                .arg(QLatin1String(dark ? "dark" : "light"), shift != 0 ? QStringLiteral("-moved") : QString(),
                    renamed.isEmpty() ? QString() : QStringLiteral("-renamed")));
        QVERIFY(framed.save(png));
        QCOMPARE(test::decodeQr(png), ticket);
    }

    // The printed page: one A4 page drawn in vectors only, whose code a
    // scanner reads from a 150 dpi picture, with the sides and their cut
    // marks where the layout puts them.
    void printedPage()
    {
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("badge.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setPageLayout(BadgePage::pageLayout());
            writer.setResolution(1200);
            writer.setTitle(QStringLiteral("Access Ticket"));
            QPainter painter(&writer);
            BadgePage::paint(painter, d.controller()->pageContent());
        }
        QCOMPARE(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        // Qt writes a page's box in whole points: A4's 595.28 × 841.89 as 595 × 842.
        QCOMPARE(test::pdfInfo(pdf, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
        // The code, the logo and the text are vectors: nothing is a picture.
        QCOMPARE(test::pdfImageCount(pdf), 0);

        const QString png
            = test::rasterizePdf(pdf, 150, test::screenshotPath(QStringLiteral("badge-page-a4")).chopped(4));
        QVERIFY(!png.isEmpty());
        QCOMPARE(test::decodeQr(png), kTicket);

        const QImage page(png);
        QCOMPARE(page.size(), QSize(1240, 1755)); // 595 × 842 points at 150 dpi
        const double scale = 150.0 / 72.0;
        const auto at = [&](double xPt, double yPt) { return page.pixel(qRound(xPt * scale), qRound(yPt * scale)); };
        // The middle of each cut mark's strokes is the marks' grey.
        for (const QRectF& side : {BadgePage::backRect(), BadgePage::frontRect()}) {
            const QList<QRectF> marks = BadgePage::cutMarks(side);
            QCOMPARE(marks.size(), 8);
            for (const QRectF& mark : marks) {
                QVERIFY2(nearColour(at(mark.center().x(), mark.center().y()), qRgb(0xBD, 0xBD, 0xBD), 24),
                    qPrintable(QStringLiteral("mark at %1,%2 is %3")
                                   .arg(mark.x())
                                   .arg(mark.y())
                                   .arg(QColor(at(mark.center().x(), mark.center().y())).name())));
                // One point outside the corner, ten long.
                QCOMPARE(std::max(mark.width(), mark.height()), 10.0);
                QCOMPARE(std::min(mark.width(), mark.height()), 1.0);
            }
        }
        // The sides: 280 × 400 points, centred, the back above the front.
        QCOMPARE(BadgePage::frontRect().size(), QSizeF(280, 400));
        QCOMPARE(BadgePage::backRect().bottom(), BadgePage::frontRect().top());
        QVERIFY(qAbs(BadgePage::frontRect().center().x() - 595.28 / 2) < 1e-9);
        // The bar along each side's bottom edge is black: the back's is at
        // the top of its box, since the back is turned.
        const QRectF back = BadgePage::backRect();
        const QRectF front = BadgePage::frontRect();
        QVERIFY(nearColour(at(front.center().x(), front.bottom() - 3), qRgb(0, 0, 0), 40));
        QVERIFY(nearColour(at(back.center().x(), back.top() + 3), qRgb(0, 0, 0), 40));
        QVERIFY(nearColour(at(back.center().x(), back.bottom() - 3), qRgb(0xFF, 0xFF, 0xFF), 40));
        // The code is 80 points wide, at the front's top right.
        QRect code;
        const QRect region(qRound((front.right() - 16 - 80 - 6) * scale), qRound(front.top() * scale),
            qRound((16 + 80 + 6) * scale), qRound((16 + 80 + 6) * scale));
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (qGray(page.pixel(x, y)) < 96)
                    code |= QRect(x, y, 1, 1);
        QVERIFY2(qAbs(code.width() - 80 * scale) <= 2, qPrintable(QString::number(code.width())));
        QVERIFY2(qAbs(code.height() - 80 * scale) <= 2, qPrintable(QString::number(code.height())));
    }

    // Tab goes through Share, Copy and Print; Enter on Copy puts the
    // visitor's link on the clipboard and says so.
    void copyByKeyboard()
    {
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgeShareButton"));
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgeCopyButton"));
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));
        QTest::keyClick(&d.view, Qt::Key_Backtab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgeCopyButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), kLink);
        QCOMPARE(d.lastToast(), QStringLiteral("Link copied to clipboard"));
        QCOMPARE(d.lastToastType(), ToastNotification::ToastType::Success);
        // Space works too.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&d.view, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), kLink);
    }

    // "Share" hands the text and subject to this desktop's share sheet;
    // Escape takes it away and the keyboard comes back.
    void shareByKeyboard()
    {
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgeShareButton"));
        QTest::keyClick(&d.view, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(d.sheetStands("shareSheet"));
        QCOMPARE(d.item("shareTextPreview")->property("text").toString(),
            QStringLiteral("Quorin Access Ticket\nAda Lovelace - Analytical Engines Ltd\n") + kLink);
        QTest::keyClick(&d.view, Qt::Key_Escape);
        QTRY_VERIFY(!d.item("shareSheet"));
        QCOMPARE(d.focused(), QStringLiteral("accessBadgeShareButton"));
    }

    // Without the facilities, the message bar says why nothing happened.
    void facilitiesMissing()
    {
        test::BadgeDesk d(false, false);
        QVERIFY(d.show());
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(d.lastToast(), QStringLiteral("Error sharing: Sharing is not available on this system."));
        QCOMPARE(d.lastToastType(), ToastNotification::ToastType::Error);

        QTest::keyClick(&d.view, Qt::Key_Tab);
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(d.previewOpen());
        QTRY_COMPARE(d.focused(), QStringLiteral("badgePrintNowButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(!d.previewOpen());
        QCOMPARE(d.lastToast(), QStringLiteral("Error printing: Printing is not available on this system."));
        QCOMPARE(d.lastToastType(), ToastNotification::ToastType::Error);
        QTRY_COMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));
    }

    // "Print" opens the preview (both sides, "Print now" with the keyboard);
    // Escape closes it and the keyboard is back on "Print". "Print now"
    // closes it and asks the system to print: here the print sheet, which
    // finds no printer and keeps "Print" from being pressed.
    void printByKeyboard()
    {
        test::BadgeDesk d(false);
        QVERIFY(d.show());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(d.previewOpen());
        QTRY_COMPARE(d.focused(), QStringLiteral("badgePrintNowButton"));
        QCOMPARE(d.item("badgePrintPreviewTitle")->property("text").toString(), QStringLiteral("Print Preview"));
        QCOMPARE(d.item("badgePreviewFront")->size(), QSizeF(400, 462));
        QCOMPARE(d.item("badgePreviewBack")->size(), QSizeF(400, 462));
        QVERIFY(d.preview()->property("width").toDouble() <= 800);
        QVERIFY(d.item("badgePrintPreviewBody")->height() <= 600);
        // The close button is on the way too.
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("badgePrintPreviewClose"));
        QTest::keyClick(&d.view, Qt::Key_Escape);
        QTRY_VERIFY(!d.previewOpen());
        QTRY_COMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));

        QTest::keyClick(&d.view, Qt::Key_Space);
        QTRY_VERIFY(d.previewOpen());
        QTRY_COMPARE(d.focused(), QStringLiteral("badgePrintNowButton"));
        QTest::keyClick(&d.view, Qt::Key_Return);
        QTRY_VERIFY(!d.previewOpen());
        QTRY_VERIFY(d.sheetStands("printSheet"));
        QVERIFY(d.item("printSheetNoPrinters")->isVisible());
        QVERIFY(!d.item("printSheetPrint")->isEnabled());
        QCOMPARE(d.focused(), QStringLiteral("printSheetCancel"));
        QCOMPARE(d.item("printSheetDocument")->property("text").toString(), QStringLiteral("Access Ticket #B4A39281"));
        QTest::keyClick(&d.view, Qt::Key_Escape);
        QTRY_VERIFY(!d.item("printSheet"));
        QCOMPARE(d.focused(), QStringLiteral("accessBadgePrintButton"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1280") << false << 1280;
        QTest::newRow("dark 1280") << true << 1280;
        QTest::newRow("light 700") << false << 700;
        QTest::newRow("dark 700") << true << 700;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        test::BadgeDesk d(dark);
        QVERIFY(d.show(width, 720));
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(test::saveScreenshot(
            d.view, test::screenshotPath(QStringLiteral("access-badge-%1-%2x720").arg(look).arg(width)), 100));
        QMetaObject::invokeMethod(d.preview(), "open");
        QTRY_VERIFY(d.previewOpen());
        QVERIFY(test::saveScreenshot(
            d.view, test::screenshotPath(QStringLiteral("access-badge-preview-%1-%2x720").arg(look).arg(width)), 400));
        // The back, scrolled into view.
        QQuickItem* body = d.item("badgePrintPreviewBody");
        body->setProperty("contentY", body->property("contentHeight").toDouble() - body->height());
        QVERIFY(test::saveScreenshot(d.view,
            test::screenshotPath(QStringLiteral("access-badge-preview-back-%1-%2x720").arg(look).arg(width)), 100));
        // "Print now": the print sheet, without printers here.
        QMetaObject::invokeMethod(d.item("badgePrintNowButton"), "clicked");
        QTRY_VERIFY(d.sheetStands("printSheet"));
        QVERIFY(test::saveScreenshot(
            d.view, test::screenshotPath(QStringLiteral("print-sheet-empty-%1-%2x720").arg(look).arg(width)), 100));
    }
};

NIMBREL_TEST_MAIN(TestAccessBadge)
#include "tst_access_badge.moc"
