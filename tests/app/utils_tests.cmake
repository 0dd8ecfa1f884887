# Tests of the shared utilities (app/utils). Included from tests/app/CMakeLists.txt.
nimbrel_qt_test(tst_shared_formatting LABEL unit SOURCES tst_shared_formatting.cpp)
nimbrel_qt_test(tst_toast_notification LABEL unit SOURCES tst_toast_notification.cpp)
nimbrel_qt_test(tst_toast_layer LABEL ui SOURCES tst_toast_layer.cpp)
nimbrel_qt_test(tst_document_opener LABEL integration SOURCES tst_document_opener.cpp)
nimbrel_qt_test(tst_downloads_and_device LABEL unit SOURCES tst_downloads_and_device.cpp)
