/*
 * Runs a throwaway cupsd for a test and gives it queues that print to PDF. start() first checks
 * that the programs, the backend and the rights are there, then writes two configuration files
 * into the temporary folder, launches the scheduler on a free port and polls until it takes a
 * connection. addPdfQueue() needs that running scheduler, since it works through lpadmin against
 * server(). Failures come back as text, with an empty string meaning success, so a test can show
 * or skip on the reason.
 */
#include "private_cups.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {

namespace {

const QStringList kAdminPaths {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};
const QString kCupsPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");

// Searches PATH first and the administration folders second, because an ordinary user's PATH often
// leaves out the sbin folders where cupsd and lpadmin live. Empty when neither search finds the
// program.
QString cupsProgram(const QString& name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    return inPath.isEmpty() ? QStandardPaths::findExecutable(name, kAdminPaths) : inPath;
}

// The first PPD that exists wins, so the "opt" variant is preferred when both are installed; empty
// when neither is.
QString cupsPdfPpd()
{
    for (const char* file :
        {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"}) {
        if (QFileInfo::exists(QString::fromLatin1(file)))
            return QString::fromLatin1(file);
    }
    return {};
}

bool writeCupsFile(const QString& path, const QString& text)
{
    QFile file(path);
    // The count is compared in UTF-8 bytes, as write() reports bytes and not characters.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// Listening on port 0 makes the system pick an unused port. The probe closes when the function
// returns, which frees the number for cupsd to bind; 0 means that no port could be had.
quint16 freeCupsPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups()
{
    stop();
}

QString PrivateCups::start()
{
    const QString cupsd = cupsProgram(QStringLiteral("cupsd"));
    if (cupsd.isEmpty() || cupsProgram(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral("cupsd or lpadmin is missing (package cups; scripts/setup installs it)");
    if (!QFileInfo::exists(kCupsPdfBackend) || cupsPdfPpd().isEmpty())
        return QStringLiteral("the cups-pdf backend or its PPD is missing (package printer-driver-cups-pdf)");
    // cupsd runs a backend that only its owner may run (cups-pdf: root, 0700)
    // as root, and only when the scheduler itself runs as root.
    if (geteuid() != 0)
        return QStringLiteral("cups-pdf's backend is installed for root alone (mode 0700) and a scheduler runs it "
                              "only when it runs as root itself; this test runs as uid %1")
            .arg(geteuid());
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");

    const QDir base(m_dir.path());
    for (const char* sub : {"etc", "spool", "cache", "state", "log", "tmp"})
        base.mkpath(QString::fromLatin1(sub));
    // The filters run as the scheduler's user ("lp"): they pass through the
    // folder and write their temporary files.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(base.filePath(QStringLiteral("tmp"))).constData(), 01777);

    m_port = freeCupsPort();
    if (m_port == 0)
        return QStringLiteral("no free port on 127.0.0.1");
    const QString conf = base.filePath(QStringLiteral("etc/cupsd.conf"));
    const QString files = base.filePath(QStringLiteral("etc/cups-files.conf"));
    // MaxLogSize 0 turns log rotation off, so the whole run stays in the one error_log that
    // errorLog() reads. The policy allows every operation without a login, which lets lpadmin add
    // queues unattended.
    const QString cupsdConf = QStringLiteral(
        "Listen 127.0.0.1:%1\n"
        "LogLevel warn\n"
        "MaxLogSize 0\n"
        "WebInterface No\n"
        "Browsing No\n"
        "DefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                                  .arg(m_port);
    // All six paths go into one arg() call: %6 is filled in at each of its three places, and a
    // percent sign inside a path is not taken for another placeholder.
    const QString cupsFiles = QStringLiteral("ServerRoot %1\n"
                                             "RequestRoot %2\n"
                                             "TempDir %3\n"
                                             "CacheDir %4\n"
                                             "StateDir %5\n"
                                             "ErrorLog %6/error_log\n"
                                             "AccessLog %6/access_log\n"
                                             "PageLog %6/page_log\n")
                                  .arg(base.filePath(QStringLiteral("etc")), base.filePath(QStringLiteral("spool")),
                                      base.filePath(QStringLiteral("tmp")), base.filePath(QStringLiteral("cache")),
                                      base.filePath(QStringLiteral("state")), base.filePath(QStringLiteral("log")));
    if (!writeCupsFile(conf, cupsdConf) || !writeCupsFile(files, cupsFiles))
        return QStringLiteral("the scheduler's configuration could not be written");

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground. Without it the scheduler would detach, and m_process could
    // neither tell whether it still runs nor stop it.
    m_process->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), conf, QStringLiteral("-s"), files});
    if (!m_process->waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + m_process->errorString();

    // Ready once it takes a connection.
    const QDeadlineTimer deadline(30000);
    // A round costs at most about 600 ms: up to 500 for the connection and 100 of pause, the pause
    // keeping a refused connection from turning this into a busy loop. The process state is looked
    // at first, so a cupsd that rejects its configuration is reported at once with its output
    // instead of after 30 seconds.
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return QStringLiteral("cupsd ended at start: ") + QString::fromLocal8Bit(m_process->readAll()) + errorLog();
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500))
            return {};
        QTest::qWait(100);
    }
    return QStringLiteral("cupsd did not answer on port %1: ").arg(m_port) + errorLog();
}

// Does nothing when the scheduler was not started or has already ended, so a test may call it
// before the destructor does. The destructor runs it ahead of the members' own destruction, so
// cupsd is asked to end before its temporary folder is removed.
void PrivateCups::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Asks politely first, which lets cupsd shut down its own children; kill() is for a scheduler
    // that has not gone after 15 seconds.
    m_process->terminate();
    if (!m_process->waitForFinished(15000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString PrivateCups::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString PrivateCups::addPdfQueue(const QString& name, bool makeDefault)
{
    const QString lpadmin = cupsProgram(QStringLiteral("lpadmin"));
    // -h sends the command to this scheduler instead of the machine's own. -E has to follow -p:
    // there it enables the queue and makes it accept jobs, while ahead of -p it would ask for
    // encryption.
    QList<QStringList> calls {{QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"),
        QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), cupsPdfPpd()}};
    // A call of its own, run second, because the default can only be set to a queue that exists.
    if (makeDefault)
        calls.append({QStringLiteral("-h"), server(), QStringLiteral("-d"), name});
    for (const QStringList& arguments : calls) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(lpadmin, arguments);
        // A timeout, a crash or a non-zero exit code ends the loop, so a queue that failed to be
        // added is not then made the default.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("lpadmin %1: %2")
                .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
    }
    return {};
}

// Empty when the log cannot be opened, for example before cupsd has written one.
QString PrivateCups::errorLog() const
{
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QString PrivateCups::pdfOutputDir()
{
    // cups-pdf's own default, when its file says nothing.
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        // Only lines whose first word is Out match, so "#Out /x" is passed over. With several such
        // lines the last one counts, as each match overwrites `out`.
        static const QRegularExpression outLine(QStringLiteral("^\\s*Out\\s+(\\S.*)$"));
        const QStringList lines = QString::fromLocal8Bit(conf.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const auto match = outLine.match(line);
            if (match.hasMatch())
                out = match.captured(1).trimmed();
        }
    }
    // Goes by the effective user, and gives an empty path when that uid has no passwd entry. For a
    // user "lp", "/var/spool/cups-pdf/${USER}" becomes "/var/spool/cups-pdf/lp".
    const passwd* user = getpwuid(geteuid());
    if (!user)
        return {};
    out.replace(QStringLiteral("${HOME}"), QFile::decodeName(user->pw_dir));
    out.replace(QStringLiteral("${USER}"), QFile::decodeName(user->pw_name));
    return out;
}

} // namespace nimbrel::test
