# The two live channels: rules and dispatch, and the channels against the real
# server (on 127.0.0.2, so the booking channel keeps the server's port) and
# scripted /ws servers.
if(NIMBREL_BUILD_SERVER)
  nimbrel_qt_test(tst_realtime_service LABEL integration SOURCES tst_realtime_service.cpp live_channel_support.h)
  add_dependencies(tst_realtime_service nimbrel-server)
  nimbrel_qt_test(tst_websocket_service LABEL integration SOURCES tst_websocket_service.cpp live_channel_support.h)
  add_dependencies(tst_websocket_service nimbrel-server)
endif()
