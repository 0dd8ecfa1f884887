# The header bell and the notifications sheet. Included from tests/app/CMakeLists.txt.
nimbrel_qt_test(tst_notifications_drawer LABEL integration SOURCES tst_notifications_drawer.cpp)
nimbrel_qt_test(tst_notification_bell_ui LABEL ui SOURCES tst_notification_bell_ui.cpp)
