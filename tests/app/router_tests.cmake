# Tests of the router (app/router). Included from tests/app/CMakeLists.txt.
nimbrel_qt_test(tst_router LABEL unit SOURCES tst_router.cpp)
