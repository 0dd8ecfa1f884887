# The records of bookings and notifications with their reading and writing rules.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
  models/json_fields.h models/json_fields.cpp
  models/booking.h models/booking.cpp
  models/app_notification.h models/app_notification.cpp
)
