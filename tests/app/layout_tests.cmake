# Tests of the main layout's rules (app/components/layout).
nimbrel_qt_test(tst_app_menu LABEL unit SOURCES tst_app_menu.cpp)
