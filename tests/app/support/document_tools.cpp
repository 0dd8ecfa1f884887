/*
 * Runs command-line programs one at a time and turns what they print or write into values a test
 * can compare. The picture and PDF helpers all go through runTool, which blocks the caller and
 * keeps nothing between calls. They report failure as an empty string or -1, so
 * missingDocumentTools can tell beforehand whether a program is absent.
 */
#include "document_tools.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace nimbrel::test {

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    ToolRun run;
    QProcess process;
    process.start(program, arguments);
    run.started = process.waitForStarted(10000);
    // exitCode is still -1 here, so callers that test for 0 also reject a program that never
    // started.
    if (!run.started)
        return run;
    process.waitForFinished(120000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QStringList missingDocumentTools()
{
    QStringList missing;
    // Keep this list in step with the programs run below.
    for (const char* tool : {"zbarimg", "pdftoppm", "pdfinfo", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

QString decodeQr(const QString& png)
{
    const ToolRun run = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    QByteArray text = run.output;
    // One symbol a line.
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}

QString rasterizePdf(const QString& pdf, int dpi, const QString& pngBase)
{
    const ToolRun run = runTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
            pngBase});
    // With -singlefile, pdftoppm adds only the extension, no page number, so the name is known
    // beforehand.
    const QString png = pngBase + QStringLiteral(".png");
    return run.exitCode == 0 && QFileInfo::exists(png) ? png : QString();
}

QString pdfInfo(const QString& pdf, const QString& key)
{
    const ToolRun run = runTool(QStringLiteral("pdfinfo"), {pdf});
    // The colon keeps the key "Page" from matching "Pages:" or "Page size:".
    const QString prefix = key + QLatin1Char(':');
    const QStringList lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

int pdfImageCount(const QString& pdf)
{
    const ToolRun run = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (run.exitCode != 0)
        return -1;
    // Two heading lines, then one line an image.
    const QList<QByteArray> lines = run.output.trimmed().split('\n');
    // Five lines mean three images; empty output splits into one line, and the clamp turns -1 into
    // 0.
    return std::max(0, static_cast<int>(lines.size()) - 2);
}

} // namespace nimbrel::test
