# Routed drawers: the drawer service, the bottom sheet and the sheets built on it.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
  services/drawer_service.h services/drawer_service.cpp
  components/drawers/sheet_geometry.h components/drawers/sheet_geometry.cpp
  components/drawers/drawer_route_screen_controller.h components/drawers/drawer_route_screen_controller.cpp
  components/drawers/image_picker.h components/drawers/image_picker.cpp
  components/drawers/profile_drawer_controller.h components/drawers/profile_drawer_controller.cpp
)
qt_target_qml_sources(app QML_FILES
  qml/BottomSheet.qml
  qml/SheetHeader.qml
  qml/DrawerPlaceholderContent.qml
  qml/NotificationsSheetContent.qml
  qml/ProfileSection.qml
)
