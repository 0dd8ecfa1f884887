#pragma once

// What the flow tools share: the start of their run (offscreen, the server
// and accounts options, the accounts read), a whole client on the screen, and
// the line-by-line report.

#include "demo_accounts.h"
#include "test_root.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>

namespace nimbrel::test {

// The application of a flow tool and its command line: --server-url (the run
// command's server unless given), --accounts (the file that server writes),
// --rounds (what a round is and how many by default are the tool's), then the
// options the tool adds to `parser` before start().
class FlowTool {
    // Offscreen, the Basic style, no debug or QML chatter: set before the application exists.
    struct Environment {
        Environment()
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
            qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qml.*=false");
        }
    } m_environment;
    QGuiApplication m_app;

public:
    FlowTool(int& argc, char** argv, const QString& round, int defaultRounds)
        : m_app(argc, argv)
    {
        parser.addOption({QStringLiteral("server-url"), QStringLiteral("The running server."), QStringLiteral("url"),
            QStringLiteral("http://127.0.0.1:7777")});
        parser.addOption({QStringLiteral("accounts"), QStringLiteral("The demo accounts file."), QStringLiteral("file"),
            defaultDemoAccountsFile()});
        parser.addOption({QStringLiteral("rounds"), round, QStringLiteral("n"), QString::number(defaultRounds)});
    }

    // Reads the command line and the accounts file; false, said on stderr,
    // when the file cannot be read.
    bool start()
    {
        parser.process(m_app);
        server = parser.value(QStringLiteral("server-url"));
        const auto read = readDemoAccounts(accountsFile());
        if (!read) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(accountsFile()));
            return false;
        }
        accounts = *read;
        return true;
    }

    QString accountsFile() const { return parser.value(QStringLiteral("accounts")); }
    int rounds() const { return parser.value(QStringLiteral("rounds")).toInt(); }

    QCommandLineParser parser;
    QString server;
    QHash<QString, DemoAccount> accounts;
};

// A client root on `options` for `server`, its routed pages shown in `view`
// (1280 x 720); ends the tool when they do not load or show.
inline std::unique_ptr<TestRoot> showRoutedApp(QQuickView& view, const QString& server, TestRoot::Options options = {})
{
    options.arguments = {QStringLiteral("--server-url"), server};
    auto root = std::make_unique<TestRoot>(options);
    view.resize(1280, 720);
    if (!root->load(view, QStringLiteral("RoutedApp.qml")))
        qFatal("the routed application did not load");
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        qFatal("the window was never exposed");
    return root;
}

// One line of the report, out at once.
inline void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace nimbrel::test
