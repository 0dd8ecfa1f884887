# A booking's way from the user to the manager and back, through two whole
# clients in one process against a running server: the live event, the hub's
# notification and unread count, the desktop alert on the session bus; with
# the latency of each (more rounds when run by hand).
if(NIMBREL_BUILD_SERVER AND NOT WIN32)
  add_executable(nimbrel-approval-flow ${PROJECT_SOURCE_DIR}/tests/flows/approval_flow.cpp)
  target_link_libraries(nimbrel-approval-flow PRIVATE
    nimbrel_test_support nimbrel_host_core nimbrel_notification_recorder)
  set_target_properties(nimbrel-approval-flow PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin" AUTOMOC ON)
  nimbrel_strict_qt(nimbrel-approval-flow)
  add_dependencies(nimbrel-approval-flow nimbrel-server)
  # On a private session bus with no notification service: the tool puts up its recorder.
  add_test(NAME approval_flow COMMAND ${NIMBREL_WITH_BUS} -- ${PROJECT_SOURCE_DIR}/tests/flows/approval_flow.sh
    ${NIMBREL_SERVER_BINARY} $<TARGET_FILE:nimbrel-approval-flow> 2)
  set_tests_properties(approval_flow PROPERTIES LABELS integration TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Basic")
endif()
