# The records of bookings and notifications with their reading and writing rules.
# Included from app/CMakeLists.txt after the module is declared.
# Answers are read into records straight from their bytes with simdjson's DOM.
find_package(simdjson REQUIRED)
target_sources(app PRIVATE
  models/json_fields.h models/json_fields.cpp
  models/json_source.h
  models/json_bytes.h models/json_bytes.cpp
  models/booking.h models/booking.cpp
  models/app_notification.h models/app_notification.cpp
)
target_link_libraries(app PUBLIC simdjson::simdjson)
