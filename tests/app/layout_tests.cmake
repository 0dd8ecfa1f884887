# Tests of the main layout's rules (app/components/layout) and of screen rules kept in C++ (app/screens).
nimbrel_qt_test(tst_app_menu LABEL unit SOURCES tst_app_menu.cpp)
nimbrel_qt_test(tst_password_requirements LABEL unit SOURCES tst_password_requirements.cpp)
if(NIMBREL_BUILD_SERVER)
  nimbrel_qt_test(tst_app_layout LABEL ui SOURCES tst_app_layout.cpp)
  add_dependencies(tst_app_layout nimbrel-server)
endif()
