// Figures, not a test: the calendar's work on the UI thread with many
// bookings — taking a reloaded list in (sort and index), building a month
// page of 42 cells, a year page of twelve small months and the selected
// day's list. Prints the median and the worst of several runs.
//   nimbrel-calendar-bench [--bookings N] [--runs N]

#include "screens/calendar/calendar_screen_controller.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cstdio>

using namespace nimbrel;

namespace {

QList<Booking> bookings(int count, QDate today)
{
    const BookingStatus statuses[] = {BookingStatus::CREATED, BookingStatus::UNDER_REVIEW, BookingStatus::APPROVED,
        BookingStatus::APPROVED, BookingStatus::NOT_APPROVED, BookingStatus::CANCELLED};
    QList<Booking> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Booking b;
        b.id = QStringLiteral("b%1").arg(i);
        // Spread over two years around today, several a day, in no order.
        const QDate day = today.addDays((i * 7919) % 730 - 365);
        b.date = QDateTime(day, QTime(0, 0), Qt::UTC);
        b.startTime = i % 2 ? QStringLiteral("14:00") : QStringLiteral("09:00");
        b.duration = i % 3 ? VisitDuration::TWO_HOURS : VisitDuration::EIGHT_HOURS;
        b.visitType = i % 17 == 0 ? VisitType::INNOVATION_EXCHANGE : VisitType::QUORIN_TOUR;
        b.status = statuses[i % 6];
        b.companyName = QStringLiteral("Company %1").arg(i);
        list.append(b);
    }
    return list;
}

struct Figure {
    QList<double> ms;
    void print(const char* what) const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-40s median %8.3f ms   worst %8.3f ms\n", what, sorted[sorted.size() / 2], sorted.last());
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("bookings"), QStringLiteral("bookings in the list"), QStringLiteral("N"),
        QStringLiteral("10000")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("runs of each"), QStringLiteral("N"), QStringLiteral("21")});
    parser.addHelpOption();
    parser.process(app);
    const int count = parser.value(QStringLiteral("bookings")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    CalendarScreenController calendar;
    const QDate today = calendar.today();
    const QList<Booking> list = bookings(count, today);
    Figure reload, month, year, day;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        // A list of its own, as a load hands it over (not shared with the source).
        QList<Booking> loaded = list;
        loaded.detach();
        timer.start();
        calendar.setBookings(std::move(loaded));
        reload.ms.append(timer.nsecsElapsed() / 1e6);

        // A month page after the reload emptied the cache, as a live event leaves it.
        timer.start();
        const QVariantList cells = calendar.monthCells(calendar.monthPage() + run % 6);
        month.ms.append(timer.nsecsElapsed() / 1e6);
        Q_ASSERT(cells.size() == 42);

        timer.start();
        const QVariantList months = calendar.yearMonths(calendar.yearPage());
        year.ms.append(timer.nsecsElapsed() / 1e6);

        timer.start();
        calendar.moveSelection(run % 2 ? 1 : -1);
        const QVariantList items = calendar.dayItems();
        day.ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("calendar with %d bookings, %d runs\n", count, runs);
    reload.print("reload (sort, index, pages emptied)");
    month.print("month page (42 cells)");
    year.print("year page (12 x 42 days)");
    day.print("selection move and day list");
    return 0;
}
