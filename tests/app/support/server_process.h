#pragma once

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <memory>

namespace nimbrel::test {

// The real reference server, started on a free loopback port with a
// temporary data folder, stopped (SIGTERM) when the fixture goes.
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();

    // Starts the server and waits for its "listening on" line.
    bool start(const QStringList& extraArguments = {}, int timeoutMs = 15000);
    // Stops it; returns its exit code (-1 when it crashed or did not stop).
    int stop();

    QUrl baseUrl() const { return m_baseUrl; }
    quint16 port() const { return static_cast<quint16>(m_baseUrl.port()); }
    QString dataDir() const { return m_dataDir.path(); }
    QByteArray log() const { return m_log; }
    // The running server's process id (0 when none runs).
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

    static QString binary();

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_baseUrl;
    QByteArray m_log;
};

} // namespace nimbrel::test
