/*
 * Runs the server binary as a child process: start() launches it and reads its standard output
 * until the address it listens on appears, then keeps that as the base URL, while standard error
 * gathers in m_log. stop() ends the process and gives its exit code. The destructor calls stop()
 * too, so a test may leave early at a failed check.
 */
#include "server_process.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QRegularExpression>

namespace nimbrel::test {

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    // Runs while the members still exist, so the server has ended before m_dataDir goes.
    stop();
}

QString ServerProcess::binary()
{
    return QStringLiteral(NIMBREL_SERVER_BINARY);
}

bool ServerProcess::start(const QStringList& extraArguments, int timeoutMs)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binary());
    // Port 0 lets the system pick a port, so the output has to be read to learn it.
    QStringList args {QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QStringLiteral("0"), QStringLiteral("--data-dir"), m_dataDir.path()};
    args << extraArguments;
    m_process->setArguments(args);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
        [this] { m_log += m_process->readAllStandardError(); });
    m_process->start();
    if (!m_process->waitForStarted(timeoutMs))
        return false;

    static const QRegularExpression ready(QStringLiteral("listening on (http://[0-9.]+:[0-9]+)"));
    // Gathered across reads, since one read may end before the address.
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            if (m_process->state() != QProcess::Running)
                return false;
        out += m_process->readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_baseUrl = QUrl(match.captured(1));
            return true;
        }
    }
    return false;
}

int ServerProcess::stop()
{
    // A second call gives the stored exit code again; without a process the result is -1.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return m_process ? m_process->exitCode() : -1;
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished();
        return -1;
    }
    m_log += m_process->readAllStandardError();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

} // namespace nimbrel::test
