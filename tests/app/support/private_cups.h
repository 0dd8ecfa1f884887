#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace nimbrel::test {

// A CUPS scheduler of a test's own: its configuration, spool, cache, state
// and logs in a temporary folder, listening on a free port of 127.0.0.1 and
// open to every request from there, so no queue of the machine is touched.
// Clients reach it through CUPS_SERVER (libcups, and Qt's CUPS support).
//
// Its PDF queues use cups-pdf, which reads its settings from the system's
// folder only (/etc/cups/cups-pdf.conf, fixed when it was built): its files
// land where that file's "Out" says, for the user who sent the job.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();

    // Starts cupsd and waits until it answers. Empty when it runs, else
    // why it cannot run on this machine.
    QString start();
    void stop();

    // "127.0.0.1:<port>", as CUPS_SERVER names it.
    QString server() const;
    // Adds an enabled queue that writes PDF files (cups-pdf); with
    // `makeDefault` it is the scheduler's default. Empty on success, else
    // lpadmin's words.
    QString addPdfQueue(const QString& name, bool makeDefault);
    // The scheduler's error log so far.
    QString errorLog() const;

    // Where cups-pdf writes the files of jobs this user sends: its
    // configuration's "Out" with ${HOME} and ${USER} filled in.
    static QString pdfOutputDir();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

} // namespace nimbrel::test
