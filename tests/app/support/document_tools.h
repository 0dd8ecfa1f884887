#pragma once

// The machine's tools for looking at printed output the way a person or a
// scanner would: poppler's pdfinfo, pdftoppm and pdfimages, and zbarimg,
// which reads QR codes from a picture.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace nimbrel::test {

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray output; // stdout
    QByteArray errors; // stderr
};

// Runs `program` to its end (within two minutes).
ToolRun runTool(const QString& program, const QStringList& arguments);

// The tools that are missing on this machine, by name.
QStringList missingDocumentTools();

// The text of the one QR code zbarimg reads in the picture, as raw bytes
// taken as UTF-8 (empty when it reads none).
QString decodeQr(const QString& png);

// Page 1 of `pdf` as a PNG at `dpi` (pdftoppm), written to `pngBase` + ".png";
// the PNG's path, or empty when it could not be made.
QString rasterizePdf(const QString& pdf, int dpi, const QString& pngBase);

// pdfinfo's "Key: value" lines, keyed by key ("Pages", "Page size").
QString pdfInfo(const QString& pdf, const QString& key);

// How many raster images the PDF holds (pdfimages -list): 0 when everything
// is drawn as vectors and text.
int pdfImageCount(const QString& pdf);

} // namespace nimbrel::test
