# The two live channels over /ws: bookings and notifications, and tickets.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebSockets)
target_sources(app PRIVATE
  services/websocket_wait.h
  services/realtime_service.h services/realtime_service.cpp
  services/websocket_service.h services/websocket_service.cpp
)
target_link_libraries(app PUBLIC Qt6::WebSockets)
