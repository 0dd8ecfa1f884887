# The router: route table, global guard and the current location.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
  router/app_router.h router/app_router.cpp
)
