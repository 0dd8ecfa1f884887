/*
 * Tests the host's parts one by one: the facility registry, URL opening, command line conversion,
 * the main window, the client loader, and the choice of renderer. Each test builds its own
 * objects, so they do not depend on each other's order. Several of them are table driven, with a
 * _data slot feeding rows to the slot of the same name. What they do share is the process
 * environment, so tests that set a variable unset it again.
 */
#include "app_loader.h"
#include "command_line.h"
#include "host_window.h"
#include "platform/common/qt_facilities.h"
#include "platform/document_printer.h"
#include "platform/register_facilities.h"
#include "platform/scene_graph_choice.h"
#include "platform/screen_info.h"
#include "platform/share_target.h"
#include "platform/url_opener.h"
#include "platform/window_manager.h"
#include "test_main.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <fstream>

using namespace nimbrel;
using platform::Facility;

class TestHostParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The host registers every facility, in the fixed order.
    void registrationOrder()
    {
        // Declared before the registry, so the window is destroyed after the facilities that were
        // registered with a pointer to it.
        host::HostWindow window;
        platform::PlatformRegistry registry;
        host::registerFacilities(registry, &window);
        const auto order = registry.registrationOrder();
        QCOMPARE(static_cast<int>(order.size()), platform::kFacilityCount);
        // The facility registered at place i must have the enum value i. Together with the size
        // check this means each value from 0 to kFacilityCount - 1 appears once, without gaps.
        for (int i = 0; i < platform::kFacilityCount; ++i)
            QCOMPARE(static_cast<int>(order.at(static_cast<size_t>(i))), i);
        // Pins both ends by name, since the loop above would still pass if the enum and the
        // registration were reordered together.
        QCOMPARE(platform::facilityName(order.front()), QStringLiteral("audio playback"));
        QCOMPARE(platform::facilityName(order.back()), QStringLiteral("window management"));

        QVERIFY(registry.get<platform::WindowManager>());
        QCOMPARE(registry.get<platform::WindowManager>()->title(), QStringLiteral("Zelvan Nimbrel Scheduler"));
        QVERIFY(registry.get<platform::ScreenInfo>());
        QVERIFY(registry.get<platform::ScreenInfo>()->devicePixelRatio() > 0);
        QVERIFY(registry.get<platform::UrlOpener>());
        QVERIFY(registry.get<platform::ShareTarget>());
        QVERIFY(registry.get<platform::DocumentPrinter>());
#ifndef Q_OS_WIN
        // A Linux desktop has no print dialog: the client's print sheet chooses the printer.
        QVERIFY(registry.get<platform::DocumentPrinter>()->needsPresenter());
#endif
    }

    void reservedAndDuplicateSlots()
    {
        platform::PlatformRegistry registry;
        // A reserved slot counts as taken: contains() is true although get() returns null. Code
        // that wants to call a facility must therefore test the pointer, not contains().
        QVERIFY(registry.reserve(Facility::UrlOpening));
        QVERIFY(registry.contains(Facility::UrlOpening));
        QCOMPARE(registry.get<platform::UrlOpener>(), nullptr); // reserved: nothing to call
        // The slot was only reserved, yet that is enough for add() to refuse an opener for it.
        QVERIFY(!registry.add(std::make_unique<host::DesktopUrlOpener>())); // first one stays
        QCOMPARE(registry.get<platform::WindowManager>(), nullptr); // never registered
    }

    void urlOpenerRefusesOddSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("javascript") << "javascript:alert(1)";
        // Without a scheme QUrl reads this as a relative path, so the opener sees an empty scheme.
        QTest::newRow("no scheme") << "example.com";
        QTest::newRow("custom handler") << "ms-settings:display";
        // The bracket of the IPv6 address is not closed, so QUrl is invalid even though the text
        // starts with http.
        QTest::newRow("invalid") << "http://[::1";
    }
    void urlOpenerRefusesOddSchemes()
    {
        QFETCH(QString, url);
        host::DesktopUrlOpener opener;
        QVERIFY(!opener.canOpen(QUrl(url)));
        // open() must refuse by itself, without relying on the caller having asked canOpen()
        // first.
        QVERIFY(!opener.open(QUrl(url)));
    }

    // An empty utf8 column means the bytes are not valid UTF-8 and the conversion gives an empty
    // string. The "empty" row gives the same result, so the result alone does not tell the two
    // apart.
    void argumentsAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray("--server-url") << QByteArray("--server-url");
        QTest::newRow("accents") << QByteArray("Jos\xc3\xa9 S\xc3\xa3o") << QByteArray("Jos\xc3\xa9 S\xc3\xa3o");
        QTest::newRow("cjk and emoji") << QByteArray("\xe6\x97\xa5\xf0\x9f\x98\x80")
                                       << QByteArray("\xe6\x97\xa5\xf0\x9f\x98\x80");
        // In UTF-8, 0xe9 starts a three byte sequence, but the string ends right after it.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << QByteArray();
        // 0xe6 announces three bytes and only two are there. The valid "ab" in front is dropped
        // too: the argument converts whole or not at all.
        QTest::newRow("truncated sequence") << QByteArray("ab\xe6\x97") << QByteArray();
        // Two bytes that carry the value 0x2f, a slash: 0xc0 gives no bits and 0xaf gives 0x2f.
        // UTF-8 allows only the shortest form, so this must be refused.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray();
        QTest::newRow("empty") << QByteArray("") << QByteArray();
    }
    void argumentsAsUtf8()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, utf8);
        QCOMPARE(QByteArray::fromStdString(host::argumentToUtf8(raw.constData())), utf8);
    }

    void clientArgumentsDropProgramName()
    {
        // The byte 0xff cannot occur in UTF-8, so the last argument fails to convert. It stays in
        // the list as an empty string, which keeps the places of the other arguments: argc 3 gives
        // two entries.
        QByteArray a0("prog"), a1("--x"), a2("b\xff");
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        const auto args = host::clientArguments(3, argv);
        QCOMPARE(args.size(), size_t(2));
        QCOMPARE(args.at(0), std::string("--x"));
        QCOMPARE(args.at(1), std::string()); // could not be converted
    }

    void windowStartValues()
    {
        host::HostWindow window;
        QCOMPARE(window.title(), QStringLiteral("Zelvan Nimbrel Scheduler"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));
        QVERIFY(!window.isVisible()); // shown only once the client is ready
    }

    void bringToFrontRestoresMinimised()
    {
        host::HostWindow window;
        window.show();
        // The window must really be on screen before it is minimised, or the test would not start
        // from a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        // Checks the starting point; without it the check after bringToFront() could pass on a
        // window that was not minimised.
        QVERIFY(window.windowStates() & Qt::WindowMinimized);
        window.bringToFront();
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
    }

    void firstFrameReportedOnce()
    {
        host::HostWindow window;
        // The spy is connected before show(), so it cannot miss the first frame.
        QSignalSpy first(&window, &host::HostWindow::firstFrameReady);
        window.show();
        QVERIFY(first.wait(3000));
        // Asks for another frame and gives it 100 ms; the count must still be 1 after it.
        window.update();
        QTest::qWait(100);
        QCOMPARE(first.count(), 1);
        QVERIFY(window.firstFrameDrawn());
    }

    // Repairs the layout step by step, so each stage meets the next problem: no folder, no
    // library, then a library file that cannot be loaded.
    void layoutProblemsAreOneLine()
    {
        QTemporaryDir dir;
        const std::filesystem::path base(dir.path().toStdString());
        const auto data = host::AppLoader::dataDir(base);
        QVERIFY(host::AppLoader::checkLayout(data).startsWith(QStringLiteral("data folder not found: ")));
        // Makes a single level, so this relies on the data folder lying directly under base.
        std::filesystem::create_directory(data);
        QVERIFY(host::AppLoader::checkLayout(data).startsWith(QStringLiteral("client library not found: ")));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next check. checkLayout accepts the file, as it reports only what is absent; load()
        // is what finds it unusable.
        std::ofstream(host::AppLoader::libraryPath(data)) << "not a library";
        QCOMPARE(host::AppLoader::checkLayout(data), QString());
        QString error;
        QVERIFY(!host::AppLoader::load(data, error));
        QVERIFY(error.startsWith(QStringLiteral("client library could not be loaded: ")));
        QVERIFY(!error.contains(QLatin1Char('\n')));
    }

    // Renderers that draw on the processor, by the names their stacks give.
    void softwareRenderers_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QStringLiteral("softpipe") << true;
        QTest::newRow("old Mesa") << QStringLiteral("Software Rasterizer") << true;
        QTest::newRow("swrast") << QStringLiteral("Mesa DRI swrast") << true;
        QTest::newRow("WARP") << QStringLiteral("Microsoft Basic Render Driver") << true;
        QTest::newRow("GDI") << QStringLiteral("GDI Generic") << true;
        QTest::newRow("SwiftShader") << QStringLiteral("Google SwiftShader") << true;
        QTest::newRow("Intel") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        // This name holds "LLVM 15.0.6" just like the llvmpipe row, so a match on LLVM alone would
        // wrongly mark a real graphics card as software.
        QTest::newRow("AMD") << QStringLiteral("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)") << false;
        QTest::newRow("NVIDIA") << QStringLiteral("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
        QTest::newRow("virgl") << QStringLiteral("virgl (Intel(R) UHD Graphics)") << false;
        // An unknown renderer is not taken for a software one.
        QTest::newRow("unknown") << QString() << false;
    }
    void softwareRenderers()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(host::isSoftwareRenderer(renderer), software);
    }

#ifndef Q_OS_WIN
    // The probe's answer holds for its key only; a broken file is no answer.
    void rendererCache()
    {
        QTemporaryDir dir;
        // The cache folder does not exist yet in the fresh directory, so writeCachedRenderer has
        // to create it.
        const QString file = dir.filePath(QStringLiteral("cache/graphics-renderer"));
        QVERIFY(!host::readCachedRenderer(file, QStringLiteral("xcb")));
        QVERIFY(host::writeCachedRenderer(file, QStringLiteral("xcb;A=1"), QStringLiteral("llvmpipe (LLVM 15)")));
        QCOMPARE(host::readCachedRenderer(file, QStringLiteral("xcb;A=1")), QStringLiteral("llvmpipe (LLVM 15)"));
        QVERIFY(!host::readCachedRenderer(file, QStringLiteral("wayland;A=1")));
        // A probe that found no OpenGL at all is an answer too.
        QVERIFY(host::writeCachedRenderer(file, QStringLiteral("xcb;A=1"), QString()));
        // The answer is present but empty, which differs from the missing answer that the ! checks
        // expect.
        QCOMPARE(host::readCachedRenderer(file, QStringLiteral("xcb;A=1")), QString());
        QFile broken(file);
        // WriteOnly truncates the file, leaving the right key with no renderer after it. A
        // matching key alone must not count as an answer.
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("xcb;A=1");
        broken.close();
        QVERIFY(!host::readCachedRenderer(file, QStringLiteral("xcb;A=1")));
        // The key changes with the settings that change Mesa's driver.
        const QString before = host::rendererCacheKey();
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        QVERIFY(host::rendererCacheKey() != before);
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        // The key returns to its former value, so it follows the environment at the time of each
        // call and is not kept from the first one.
        QCOMPARE(host::rendererCacheKey(), before);
    }
#endif

    // A backend the user names is kept as it is.
    void userChosenBackendWins()
    {
        qputenv("QSG_RHI_BACKEND", "opengl");
        QCOMPARE(host::chooseSceneGraph().kind, host::SceneGraphChoice::Kind::UserChoice);
        // Unset before the second half, or the first variable could still cause UserChoice and
        // hide a failure to notice QT_QUICK_BACKEND.
        qunsetenv("QSG_RHI_BACKEND");
        qputenv("QT_QUICK_BACKEND", "software");
        QCOMPARE(host::chooseSceneGraph().kind, host::SceneGraphChoice::Kind::UserChoice);
        qunsetenv("QT_QUICK_BACKEND");
    }
};

NIMBREL_TEST_MAIN(TestHostParts)
#include "tst_host_parts.moc"
