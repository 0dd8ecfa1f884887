# Tests of the booking and notification records and of the booking operations
# of ApiService. Included from tests/app/CMakeLists.txt.
nimbrel_qt_test(tst_booking LABEL unit SOURCES tst_booking.cpp)
nimbrel_qt_test(tst_app_notification LABEL unit SOURCES tst_app_notification.cpp)
nimbrel_qt_test(tst_booking_api LABEL integration SOURCES tst_booking_api.cpp)

if(NIMBREL_BUILD_BENCHMARKS)
  # Figures, not a test: reading 10,000 bookings into records against a bare JSON parse.
  add_executable(nimbrel-bookings-parse-bench ${PROJECT_SOURCE_DIR}/tests/bench/bookings_parse.cpp)
  target_link_libraries(nimbrel-bookings-parse-bench PRIVATE nimbrel_test_support)
  set_target_properties(nimbrel-bookings-parse-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  nimbrel_strict_qt(nimbrel-bookings-parse-bench)
endif()
