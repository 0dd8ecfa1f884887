// Figures, not a test: how long reading one answer of 10,000 bookings into
// records takes, against a bare JSON parse of the same bytes: through
// QJsonDocument and QJsonObject (the reference path), and straight from the
// bytes (simdjson, what ApiService's booking operations do). Prints the median
// of several runs of each and the ratios.
//   nimbrel-bookings-parse-bench [--bookings N] [--runs N] [--save FILE]

#include "bookings_body.h"
#include "models/booking.h"
#include "models/json_bytes.h"
#include "services/api_service.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace nimbrel;

namespace {

// The median keeps one disturbed run from shifting the figure. Nine runs give the fifth smallest
// time, and an even number the upper of the two middle ones. runs must be at least 1, or there
// would be no element to return; main() sees to that.
double medianMs(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("bookings"), QStringLiteral("Bookings in the answer."), QStringLiteral("N"),
        QStringLiteral("10000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each measurement."), QStringLiteral("N"),
        QStringLiteral("9")});
    parser.addOption(
        {QStringLiteral("only-bytes"), QStringLiteral("Only read bytes -> records, over and over (for a profiler).")});
    parser.addOption(
        {QStringLiteral("save"), QStringLiteral("Also write the answer body to FILE."), QStringLiteral("FILE")});
    parser.process(app);
    // toInt() gives 0 for text that is no number, so bad input ends up as one booking, and
    // likewise one run below.
    const int count = std::max(1, parser.value(QStringLiteral("bookings")).toInt());
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    const QByteArray body = bench::answerBody(count);
    if (parser.isSet(QStringLiteral("save"))) {
        QFile file(parser.value(QStringLiteral("save")));
        // Comparing the written size also catches a write that stopped part of the way.
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            return 1;
    }
    // Collects something from each piece of work, so the compiler cannot drop the work as unused.
    // The exit code reads it at the end.
    qsizetype sink = 0;

    const QByteArray json = "application/json";
    // Leaves before any QJsonDocument work, so a profile shows little besides building the body
    // and reading the bytes.
    if (parser.isSet(QStringLiteral("only-bytes"))) {
        for (int r = 0; r < runs; ++r)
            sink += ApiService::readBookingList(json, body).size();
        return sink > 0 ? 0 : 1;
    }

    // The first read from bytes in this process: the parser's buffers are touched for the first time.
    QElapsedTimer firstTimer;
    // Has to stay ahead of every other read on this path, or the buffers would already be in use
    // and the first-run figure would mean nothing.
    firstTimer.start();
    const QList<Booking> fromBytes = ApiService::readBookingList(json, body);
    const double firstBytes = static_cast<double>(firstTimer.nsecsElapsed()) / 1e6;

    // Warm-up, and a check that every booking reads, the same both ways.
    const QList<Booking> check
        = Booking::listFromJson(QJsonDocument::fromJson(body).object().value(QStringLiteral("bookings")));
    // Both checks are needed: the count catches bookings that the two paths drop alike, and the
    // comparison catches records they read differently. Timings of unequal results would not be
    // comparable.
    if (check.size() != count || fromBytes != check) {
        std::fprintf(stderr, "read %lld of %d bookings; from the bytes %lld, %s\n",
            static_cast<long long>(check.size()), count, static_cast<long long>(fromBytes.size()),
            fromBytes == check ? "the same" : "different");
        return 1;
    }

    // The base for both ratios: parsing alone, with no records made.
    const double bare = medianMs(runs, [&] { sink += QJsonDocument::fromJson(body).object().size(); });
    // Parses anew in every run, so this is the whole way from bytes to records; the record part is
    // found later by subtracting the bare parse.
    const double records = medianMs(runs, [&] {
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        sink += Booking::listFromJson(answer.value(QLatin1StringView("bookings"))).size();
    });
    // Parsed once outside the timing, so the next figure holds only the step from JSON values to
    // records.
    const QJsonValue parsedList = QJsonDocument::fromJson(body).object().value(QLatin1StringView("bookings"));
    const double readingOnly = medianMs(runs, [&] { sink += Booking::listFromJson(parsedList).size(); });
    // Takes the same bytes through the general answer handling first, so the difference from the
    // records figure is what that handling adds.
    const double throughText = medianMs(runs, [&] {
        const QJsonObject answer = ApiService::_handleResponse(200, json, body);
        sink += Booking::listFromJson(answer.value(QLatin1StringView("bookings"))).size();
    });
    // A new document in every run, so its setup is part of the time.
    const double bytesParse = medianMs(runs, [&] {
        JsonBytesDocument document;
        sink += document.parse(body) ? 1 : 0;
    });
    const double bytes = medianMs(runs, [&] { sink += ApiService::readBookingList(json, body).size(); });

    std::printf("bookings: %d in one answer of %.1f MB, median of %d runs\n", count, body.size() / 1e6, runs);
    std::printf("bare QJsonDocument parse:                      %8.1f ms\n", bare);
    // Milliseconds times 1000 over the count gives microseconds a booking: 60 ms against a bare 40
    // ms for 10,000 bookings is 2 us each.
    std::printf("QJsonDocument + QJsonObject -> records:        %8.1f ms  (%.2f us a booking for the records)\n",
        records, (records - bare) * 1000.0 / count);
    std::printf("  records from the parsed QJsonObject only:    %8.1f ms  (%.2f us a booking)\n", readingOnly,
        readingOnly * 1000.0 / count);
    std::printf(
        "  the same after decoding to text and back:    %8.1f ms  (ApiService's QJsonObject path)\n", throughText);
    std::printf("bare simdjson parse of the bytes:              %8.1f ms\n", bytesParse);
    std::printf("bytes -> records (ApiService::readBookingList): %7.1f ms  (%.2f us a booking)\n", bytes,
        bytes * 1000.0 / count);
    std::printf("  its first run in the process (new buffers):  %8.1f ms\n", firstBytes);
    // Both ratios divide by the QJsonDocument parse, not the simdjson one, so they can be compared
    // directly. Below 1 means the records were ready sooner than QJsonDocument alone finishes
    // parsing.
    std::printf("ratio QJsonObject path / bare parse:           %8.2f\n", records / bare);
    std::printf("ratio bytes -> records / bare parse:           %8.2f\n", bytes / bare);
    return sink > 0 ? 0 : 1;
}
