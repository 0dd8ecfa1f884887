# The main layout's rules: the role menu and the width classes.
target_sources(app PRIVATE
  components/layout/app_menu.h components/layout/app_menu.cpp
)
target_sources(app PRIVATE
  components/layout/app_layout_controller.h components/layout/app_layout_controller.cpp
)
