# Shared utilities of the client: toasts, formatting, files, documents, device information.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
  utils/root_owned.h
  utils/text_exception.h
  utils/time_formatter.h utils/time_formatter.cpp
  utils/file_utils.h utils/file_utils.cpp
  utils/download_file.h utils/download_file.cpp
  utils/toast_notification.h utils/toast_notification.cpp
  utils/document_opener.h utils/document_opener.cpp
  utils/device_info_helper.h utils/device_info_helper.cpp
)
# Documents are downloaded with awaitable network replies.
find_package(QCoro6 REQUIRED COMPONENTS Network)
target_link_libraries(app PUBLIC QCoro6::Network)
if(WIN32)
  target_link_libraries(app PRIVATE advapi32) # the registry, for device information
endif()
qt_target_qml_sources(app QML_FILES
  qml/ToastLayer.qml
  qml/DocumentOpenerDialogs.qml
)
