// Sharing on this desktop: the host's facility announces each request to the
// client's presenter, and the client's share sheet offers "Email" (a mailto
// address through the URL opener) and "Copy" (the clipboard), worked from
// the keyboard and handing it back when it goes; with its pictures.

#include "components/share/share_sheet_controller.h"
#include "find_item.h"
#include "platform/linux/client_share_sheet.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace nimbrel;

namespace {

const QString kSubject = QStringLiteral("Room Booking");
const QString kText = QStringLiteral(
    "Room Booking: CONFERENCE ROOM\nDate: 2026-12-14\nTime: 09:00 - 10:30\nPurpose: Quarterly review\n");

// Opening an address would start a mail program on this machine: the opener
// records what it was given instead, and may refuse as a system without a
// mail program does.
class RecordingUrlOpener final : public platform::UrlOpener {
public:
    QString implementationName() const override { return QStringLiteral("recording"); }
    bool canOpen(const QUrl&) const override { return accept; }
    bool open(const QUrl& url) override
    {
        opened << url;
        return accept;
    }
    QList<QUrl> opened;
    bool accept = true;
};

// A page with a button that had the keyboard, under the share sheet's host.
const QByteArray kHarness = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    IconButton { objectName: "origin"; x: 24; y: 24; symbol: "share"; tip: "Share" }
    ShareSheetHost { anchors.fill: parent }
}
)";

struct Desktop {
    explicit Desktop(std::optional<bool> dark = std::nullopt)
    {
        auto sheet = std::make_unique<host::ClientShareSheet>();
        facility = sheet.get();
        registry.add(std::move(sheet));
        auto opener = std::make_unique<RecordingUrlOpener>();
        urls = opener.get();
        registry.add(std::move(opener));
        root = std::make_unique<test::TestRoot>(test::TestRoot::Options {dark, 0, {}, &registry, nullptr});
    }

    bool show(int w = 900, int h = 700)
    {
        if (!root->loadQml(view, kHarness))
            return false;
        view.resize(w, h);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            return false;
        item("origin")->forceActiveFocus();
        return item("origin")->hasActiveFocus();
    }

    QQuickItem* item(const char* name) const { return test::findItem(view.contentItem(), QString::fromLatin1(name)); }
    QString focused() const { return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString(); }
    // Asks the facility to share, as a screen does, and waits for the sheet to stand.
    bool share()
    {
        if (!facility->shareText(kSubject, kText))
            return false;
        const bool settled = QTest::qWaitFor(
            [this] {
                QQuickItem* sheet = item("shareSheet");
                return sheet && !sheet->property("closing").toBool()
                    && qAbs(sheet->property("fraction").toDouble() - sheet->property("openFraction").toDouble()) < 1e-6;
            },
            5000);
        if (!settled)
            qWarning() << "the share sheet" << item("shareSheet") << "stands at"
                       << (item("shareSheet") ? item("shareSheet")->property("fraction").toDouble() : -1.0)
                       << (item("shareSheet") ? item("shareSheet")->property("openFraction").toDouble() : -1.0)
                       << (item("shareSheet") ? item("shareSheet")->property("minFraction").toDouble() : -1.0);
        return settled;
    }
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(root->root());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }

    platform::PlatformRegistry registry;
    host::ClientShareSheet* facility = nullptr;
    RecordingUrlOpener* urls = nullptr;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
};

} // namespace

class TestShareSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A request reaches the one presenter named last, and is refused while
    // no presenter exists (nothing would show it).
    void facilityAnnouncesToItsPresenter()
    {
        host::ClientShareSheet facility;
        QVERIFY(facility.needsPresenter());
        QVERIFY(!facility.shareText(kSubject, kText));

        QStringList first;
        QStringList second;
        auto firstContext = std::make_unique<QObject>();
        facility.setPresenter(firstContext.get(), [&](const QString& s, const QString& t) { first << s + t; });
        QVERIFY(facility.shareText(kSubject, kText));
        QCOMPARE(first, QStringList {kSubject + kText});

        auto secondContext = std::make_unique<QObject>();
        facility.setPresenter(secondContext.get(), [&](const QString& s, const QString& t) { second << s + t; });
        QVERIFY(facility.shareText(QStringLiteral("S"), QStringLiteral("T")));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second, QStringList {QStringLiteral("ST")});

        secondContext.reset();
        QVERIFY(!facility.shareText(kSubject, kText));
        QCOMPARE(first.size(), 1);
    }

    // "Email" (focused when the sheet opens) takes Enter: the mail program
    // gets the subject and the text; the sheet goes and the keyboard returns.
    void emailByKeyboard()
    {
        Desktop d;
        QVERIFY(d.show());
        QVERIFY(d.share());
        QCOMPARE(d.focused(), QStringLiteral("shareEmailButton"));
        QCOMPARE(d.item("shareTextPreview")->property("text").toString(), kText.trimmed());
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(d.urls->opened, QList<QUrl> {share::mailtoUrl(kSubject, kText)});
        QTRY_VERIFY(!d.item("shareSheet"));
        QCOMPARE(d.focused(), QStringLiteral("origin"));
    }

    // "Copy" after Tab, with Space: the text is on the clipboard and the
    // message bar says so.
    void copyByKeyboard()
    {
        Desktop d;
        QVERIFY(d.show());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(d.share());
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QCOMPARE(d.focused(), QStringLiteral("shareCopyButton"));
        QTest::keyClick(&d.view, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), kText);
        QCOMPARE(d.lastToast(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(ToastNotification::forRoot(d.root->root())->typeAt(0), ToastType::Success);
        QTRY_VERIFY(!d.item("shareSheet"));
        QCOMPARE(d.focused(), QStringLiteral("origin"));
        QVERIFY(d.urls->opened.isEmpty());
    }

    // Escape takes the sheet away without sharing; a new request opens it again.
    void escapeDismisses()
    {
        Desktop d;
        QVERIFY(d.show());
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QVERIFY(d.share());
        QTest::keyClick(&d.view, Qt::Key_Escape);
        QTRY_VERIFY(!d.item("shareSheet"));
        QCOMPARE(d.focused(), QStringLiteral("origin"));
        QVERIFY(d.urls->opened.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(d.share());
    }

    // Without a mail program the sheet stays, with the reason in the message
    // bar, so the text can still be copied.
    void emailRefused()
    {
        Desktop d;
        QVERIFY(d.show());
        d.urls->accept = false;
        QVERIFY(d.share());
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(d.lastToast(), QStringLiteral("No e-mail application could be opened."));
        QCOMPARE(ToastNotification::forRoot(d.root->root())->typeAt(0), ToastType::Error);
        QTest::qWait(100);
        QVERIFY(d.item("shareSheet"));
        QTest::keyClick(&d.view, Qt::Key_Tab);
        QTest::keyClick(&d.view, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), kText);
        QTRY_VERIFY(!d.item("shareSheet"));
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
        Desktop d(dark);
        QVERIFY(d.show(width, 720));
        QVERIFY(d.share());
        QVERIFY(test::saveScreenshot(d.view,
            test::screenshotPath(QStringLiteral("share-sheet-%1-%2x720")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(width)),
            100));
    }
};

NIMBREL_TEST_MAIN(TestShareSheet)
#include "tst_share_sheet.moc"
