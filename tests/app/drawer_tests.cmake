# Tests of the routed drawers, the bottom sheet and the profile drawer.
# Included from tests/app/CMakeLists.txt.
nimbrel_qt_test(tst_drawer_rules LABEL unit SOURCES tst_drawer_rules.cpp)
if(NIMBREL_BUILD_SERVER)
  nimbrel_qt_test(tst_drawers_ui LABEL ui SOURCES tst_drawers_ui.cpp)
  add_dependencies(tst_drawers_ui nimbrel-server)
  nimbrel_qt_test(tst_profile_drawer LABEL ui SOURCES tst_profile_drawer.cpp)
  add_dependencies(tst_profile_drawer nimbrel-server)
endif()
