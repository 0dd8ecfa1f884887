// Saving downloads into the user's folders, and the device information.

#include "test_main.h"
#include "utils/device_info_helper.h"
#include "utils/download_file.h"
#include "utils/text_exception.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Checks where downloadFile() puts its files and what DeviceInfoHelper reports about the machine.
// Before every case init() makes a temporary home folder and points HOME and XDG_CONFIG_HOME at
// it, so the user's real folders are not touched; the values from before are kept for the whole
// run and put back at the end. The device cases read the running system, or a path that does not
// exist to force a fallback, while the parser cases pass in raw text.
bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A file that cannot be opened reads as empty, so a comparison with expected content that is not
// empty fails for a missing file too.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These details stand or fall together: a successful report holds all five, a failed one none of
// them. Both device tests walk this list.
const QStringList kDetailKeys {QStringLiteral("computerName"), QStringLiteral("numberOfCores"),
    QStringLiteral("systemMemoryInMegabytes"), QStringLiteral("productName"), QStringLiteral("displayVersion")};

} // namespace

class TestDownloadsAndDevice : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;

    // Builds a path inside the current temporary home, so it may be used only after init() has
    // made one.
    QString home(const QString& relative) const { return QDir(m_home->path()).filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // A fresh home for every case, with the user folders named in user-dirs.dirs.
    void init()
    {
        // Assigning the new folder destroys the previous one and removes it from disk, so no files
        // pass from one case to the next.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home(QStringLiteral(".config")).toUtf8());
        // The names differ from the usual Downloads and Documents on purpose: code that ignored
        // the settings file would save elsewhere and fail. Neither folder is created here.
        QVERIFY(writeText(home(QStringLiteral(".config/user-dirs.dirs")),
            "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    }

    void savedWhereTheUserKeepsDownloads_data()
    {
        QTest::addColumn<bool>("downloadsExist");
        QTest::addColumn<QString>("name");
        // Relative to the home folder. The part before the slash is also the only folder allowed
        // beside .config: "Papers/report.pdf" gives "Papers", so in that row Fetched must not have
        // been created either.
        QTest::addColumn<QString>("expected");
        QTest::newRow("downloads folder")
            << true << QStringLiteral("report.pdf") << QStringLiteral("Fetched/report.pdf");
        // Nothing creates Papers beforehand, so saving has to make the fallback folder itself.
        QTest::newRow("no downloads folder: documents")
            << false << QStringLiteral("report.pdf") << QStringLiteral("Papers/report.pdf");
        // Only the last part, ".bashrc", is kept, and its leading dot is dropped as well, which
        // leaves a plain visible file.
        QTest::newRow("hostile name stays inside")
            << true << QStringLiteral("../../.bashrc") << QStringLiteral("Fetched/bashrc");
        // Backslashes separate folders here too, although they are ordinary characters in Linux
        // file names.
        QTest::newRow("windows path") << true << QStringLiteral("C:\\Users\\x\\evil.lnk")
                                      << QStringLiteral("Fetched/evil.lnk");
        QTest::newRow("device name") << false << QStringLiteral("NUL") << QStringLiteral("Papers/_NUL");
        QTest::newRow("empty name") << true << QString() << QStringLiteral("Fetched/download");
    }
    void savedWhereTheUserKeepsDownloads()
    {
        QFETCH(bool, downloadsExist);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        if (downloadsExist)
            QVERIFY(QDir().mkpath(home(QStringLiteral("Fetched"))));
        // The length is given because the data start with a zero byte, where a plain C string
        // would end. The 19 bytes are the 18 written ones and the closing zero of the literal.
        const QByteArray bytes("\x00\x01 voice message \xff", 19);
        const QString written = downloadFile(name, bytes);
        QCOMPARE(written, home(expected));
        QCOMPARE(readAll(written), bytes);
        // Nothing anywhere else in the home folder besides the settings.
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList {QStringLiteral(".config"), expected.section(QLatin1Char('/'), 0, 0)}));
    }

    void replacesAFileOfTheSameName()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("Fetched"))));
        // The old file is much longer than the three new bytes, so overwriting without cutting it
        // off would leave a tail of "o" behind.
        QVERIFY(writeText(home(QStringLiteral("Fetched/a.m4a")), QByteArray(5000, 'o')));
        const QString written = downloadFile(QStringLiteral("a.m4a"), QByteArrayLiteral("new"));
        QCOMPARE(readAll(written), QByteArrayLiteral("new"));
        // One entry means that the file was replaced under its own name, with no numbered copy or
        // temporary file beside it.
        QCOMPARE(QDir(home(QStringLiteral("Fetched"))).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("a.m4a")});
    }

    void writeFailureIsThrown()
    {
        // A folder where the file should go cannot be replaced by a file.
        QVERIFY(QDir().mkpath(home(QStringLiteral("Fetched/taken.pdf"))));
        try {
            downloadFile(QStringLiteral("taken.pdf"), QByteArrayLiteral("x"));
            // Reached only if nothing was thrown. QFAIL records the failure and leaves the
            // function, so the handler below does not come into play.
            QFAIL("no exception");
        } catch (const FileWriteException& e) {
            QCOMPARE(e.path(), home(QStringLiteral("Fetched/taken.pdf")));
            QVERIFY2(e.toString().contains(home(QStringLiteral("Fetched/taken.pdf"))), qPrintable(e.toString()));
            // Code that knows only std::exception gets the same text through what().
            QCOMPARE(QString::fromUtf8(e.what()), e.toString());
        }
    }

    void deviceInformation()
    {
        // The version text is split at the plus sign: "1.2.12+118" gives version 1.2.12 and build
        // number 118.
        const VersionInfo version
            = VersionInfo::fromProductVersion(QStringLiteral("Zelvan Nimbrel Scheduler"), QStringLiteral("1.2.12+118"));
        // Default sources read the machine the test runs on, so most details below are checked for
        // being plausible and not for fixed values.
        const QJsonObject info = DeviceInfoHelper::getDeviceInfo(version, DeviceInfoSources());
        QCOMPARE(info.value(QStringLiteral("appName")).toString(), QStringLiteral("Zelvan Nimbrel Scheduler"));
        QCOMPARE(info.value(QStringLiteral("appVersion")).toString(), QStringLiteral("1.2.12"));
        QCOMPARE(info.value(QStringLiteral("buildNumber")).toString(), QStringLiteral("118"));
#ifdef Q_OS_LINUX
        QCOMPARE(info.value(QStringLiteral("platform")).toString(), QStringLiteral("LINUX"));
        QVERIFY(!info.contains(QStringLiteral("error")));
        for (const QString& key : kDetailKeys)
            QVERIFY2(info.contains(key), qPrintable(key));
        QCOMPARE(info.value(QStringLiteral("computerName")).toString(), QSysInfo::machineHostName());
        QVERIFY(info.value(QStringLiteral("numberOfCores")).toInt() >= 1);
        QVERIFY(info.value(QStringLiteral("systemMemoryInMegabytes")).toInteger() > 0);
        QVERIFY(!info.value(QStringLiteral("productName")).toString().isEmpty());
        QVERIFY(!info.value(QStringLiteral("displayVersion")).toString().isEmpty());
        // Four general keys (appName, appVersion, buildNumber, platform) and the five details. A
        // key added to the report has to be counted here.
        QCOMPARE(info.size(), 9);
#endif
    }

    // Unreadable details: `error` instead of the five detail keys.
    void deviceInformationFailure()
    {
        DeviceInfoSources sources;
        // Only this one source is replaced, by a path in the fresh home folder where nothing
        // exists. One unreadable source is enough to drop all five details.
        sources.meminfo = home(QStringLiteral("no-such-meminfo"));
        const QJsonObject info = DeviceInfoHelper::getDeviceInfo(VersionInfo {}, sources);
#ifdef Q_OS_LINUX
        QVERIFY(info.value(QStringLiteral("error")).toString().contains(QLatin1String("no-such-meminfo")));
        for (const QString& key : kDetailKeys)
            QVERIFY2(!info.contains(key), qPrintable(key));
        // The general keys do not depend on the sources and stay in the report.
        QVERIFY(info.contains(QStringLiteral("appName")));
        QVERIFY(info.contains(QStringLiteral("platform")));
#endif
    }

    // Without os-release: the product from the system, the kernel release as version.
    void deviceInformationWithoutOsRelease()
    {
        DeviceInfoSources sources;
        // The candidates are a list; replacing it with a single missing path rules out a find in
        // the system's usual places. This is a fallback and not an error, unlike the missing
        // meminfo above.
        sources.osRelease = {home(QStringLiteral("missing-os-release"))};
        const QJsonObject info = DeviceInfoHelper::getDeviceInfo(VersionInfo {}, sources);
#ifdef Q_OS_LINUX
        QCOMPARE(info.value(QStringLiteral("productName")).toString(), QSysInfo::prettyProductName());
        QCOMPARE(info.value(QStringLiteral("displayVersion")).toString(), QSysInfo::kernelVersion());
#endif
    }

    void memTotal_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<qint64>("megabytes"); // -1: none
        // 16314336 kB divided by 1024 is about 15931.97, so the result is rounded down.
        QTest::newRow("usual") << QByteArray("MemTotal:       16314336 kB\nMemFree:  1 kB\n") << qint64(15931);
        QTest::newRow("not first") << QByteArray("Foo: 1 kB\nMemTotal: 2048 kB\n") << qint64(2);
        // A number without a unit counts as bytes: 1073741824 / 1024 / 1024 = 1024.
        QTest::newRow("bytes") << QByteArray("MemTotal: 1073741824\n") << qint64(1024);
        QTest::newRow("missing") << QByteArray("MemFree: 1 kB\n") << qint64(-1);
        QTest::newRow("garbage") << QByteArray("MemTotal: lots kB\n") << qint64(-1);
        // An unknown unit gives no result; the number is not taken for bytes or kilobytes.
        QTest::newRow("unknown unit") << QByteArray("MemTotal: 5 parsecs\n") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void memTotal()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(qint64, megabytes);
        // The parser returns an empty optional when it finds no usable value. It is mapped to -1
        // so that one column can hold both outcomes.
        QCOMPARE(DeviceInfoHelper::memTotalMegabytes(meminfo).value_or(-1), megabytes);
    }

    void osRelease_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("value");
        const QByteArray debian(
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
            "ID=debian\n");
        QTest::newRow("pretty name") << debian << QByteArray("PRETTY_NAME")
                                     << QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QTest::newRow("version") << debian << QByteArray("VERSION_ID") << QStringLiteral("12");
        QTest::newRow("unquoted") << debian << QByteArray("ID") << QStringLiteral("debian");
        // PRETTY_NAME comes first in the text and ends in "NAME=" as well, so a plain search for
        // the key would return the wrong line.
        QTest::newRow("prefix of another key") << debian << QByteArray("NAME") << QStringLiteral("Debian GNU/Linux");
        QTest::newRow("missing") << debian << QByteArray("BUILD_ID") << QString();
        QTest::newRow("single quotes") << QByteArray("VERSION_ID='3.19'\n") << QByteArray("VERSION_ID")
                                       << QStringLiteral("3.19");
        // The file text is PRETTY_NAME="A \"quoted\" \$name". The outer quotes go, and each
        // backslash is removed while the character after it stays.
        QTest::newRow("escapes") << QByteArray("PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n")
                                 << QByteArray("PRETTY_NAME") << QStringLiteral("A \"quoted\" $name");
    }
    void osRelease()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(QString, value);
        QCOMPARE(DeviceInfoHelper::osReleaseValue(text, key), value);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestDownloadsAndDevice)
#include "tst_downloads_and_device.moc"
