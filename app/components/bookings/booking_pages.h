#pragma once

// What the pages that list bookings (my bookings, the approval queue) do
// alike: follow every live booking and room event, and open a booking's
// details sheet.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace nimbrel {

class MyApp;

namespace booking_pages {

// Runs `reload` at every live booking event (created, updated, approved,
// deleted) and room booking event, for as long as `owner` lives.
void followBookingEvents(MyApp* app, QObject* owner, const std::function<void()>& reload);

// Opens the details sheet of a visit booking over the current page.
void openBookingSheet(MyApp* app, const QString& id);

// Opens the details sheet of a room booking; once it is closed, runs
// `closed` if `owner` still lives.
void openRoomBookingSheet(MyApp* app, const QString& id, QObject* owner, std::function<void()> closed);

// Opens the details sheet of `id` once the event loop is back (after the
// page's first frame), if `owner` still lives then.
void openBookingSheetLater(MyApp* app, const QString& id, QObject* owner);

} // namespace booking_pages

} // namespace nimbrel
