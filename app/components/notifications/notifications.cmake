# The header bell and the notifications sheet.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
  components/notifications/notification_bell_controller.h components/notifications/notification_bell_controller.cpp
  components/notifications/notifications_drawer_controller.h components/notifications/notifications_drawer_controller.cpp
)
qt_target_qml_sources(app QML_FILES
  qml/NotificationBell.qml
  qml/NotificationsDrawer.qml
  qml/NotificationCard.qml
  qml/NotificationsListFooter.qml
)
