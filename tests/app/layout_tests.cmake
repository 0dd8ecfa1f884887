# Tests of the main layout's rules (app/components/layout) and of screen rules kept in C++ (app/screens).
nimbrel_qt_test(tst_app_menu LABEL unit SOURCES tst_app_menu.cpp)
nimbrel_qt_test(tst_password_requirements LABEL unit SOURCES tst_password_requirements.cpp)
if(NIMBREL_BUILD_SERVER)
  nimbrel_qt_test(tst_app_layout LABEL ui SOURCES tst_app_layout.cpp)
  add_dependencies(tst_app_layout nimbrel-server)
endif()

# The whole sign-in flow through the pages, against a running server; also the
# "pressing Login -> start page drawn" figure (more rounds when run by hand).
if(NIMBREL_BUILD_SERVER)
  add_executable(nimbrel-sign-in-flow ${PROJECT_SOURCE_DIR}/tests/flows/sign_in_flow.cpp)
  target_link_libraries(nimbrel-sign-in-flow PRIVATE nimbrel_test_support)
  set_target_properties(nimbrel-sign-in-flow PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin" AUTOMOC ON)
  nimbrel_strict_qt(nimbrel-sign-in-flow)
  add_dependencies(nimbrel-sign-in-flow nimbrel-server)
  add_test(NAME sign_in_flow COMMAND ${PROJECT_SOURCE_DIR}/tests/flows/sign_in_flow.sh
    ${NIMBREL_SERVER_BINARY} $<TARGET_FILE:nimbrel-sign-in-flow> 2)
  set_tests_properties(sign_in_flow PROPERTIES LABELS integration TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DBUS_SESSION_BUS_ADDRESS=disabled:")
endif()

# Desktop alerts and permissions against a recording notification service on a private bus.
if(NOT WIN32)
  nimbrel_qt_test(tst_desktop_alerts LABEL integration BUS SOURCES tst_desktop_alerts.cpp
    LIBS nimbrel_host_core nimbrel_notification_recorder)
endif()
