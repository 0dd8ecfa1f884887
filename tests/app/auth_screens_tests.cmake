# Tests of the sign-in, change-password and biometric parts.
# Biometric sign-in: with the real secret service, and again on a bus without one.
nimbrel_qt_test(tst_biometric_service LABEL integration KEYRING SOURCES tst_biometric_service.cpp scripted_local_authentication.h
  LIBS nimbrel_host_core Qt6::DBus)
add_test(NAME tst_biometric_service_no_secret_service COMMAND ${NIMBREL_WITH_BUS} -- $<TARGET_FILE:tst_biometric_service>)
set_tests_properties(tst_biometric_service_no_secret_service PROPERTIES LABELS integration TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
if(NOT WIN32)
  # fprintd over a private D-Bus daemon standing in for the system bus.
  nimbrel_qt_test(tst_fprintd_local_authentication LABEL integration SOURCES tst_fprintd_local_authentication.cpp
    LIBS nimbrel_host_core Qt6::DBus)
endif()
if(NIMBREL_BUILD_SERVER)
  add_dependencies(tst_biometric_service nimbrel-server)
  nimbrel_qt_test(tst_login_screen LABEL "ui;integration" KEYRING
    SOURCES tst_login_screen.cpp auth_screen_client.h scripted_local_authentication.h LIBS nimbrel_host_core Qt6::DBus)
  add_dependencies(tst_login_screen nimbrel-server)
  # On a bus without a secret service a password sign-in is never remembered.
  add_test(NAME tst_login_screen_no_secret_service COMMAND ${NIMBREL_WITH_BUS} -- $<TARGET_FILE:tst_login_screen>
    wrongPasswordShowsTheRefusal rememberedForTheNextOpening)
  set_tests_properties(tst_login_screen_no_secret_service PROPERTIES LABELS "ui;integration" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Basic")
  nimbrel_qt_test(tst_change_password_screen LABEL "ui;integration"
    SOURCES tst_change_password_screen.cpp auth_screen_client.h)
  add_dependencies(tst_change_password_screen nimbrel-server)
endif()
