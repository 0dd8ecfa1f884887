# Rules of the screens that live in C++ (their QML pages come with the screens).
target_sources(app PRIVATE
  screens/password_requirements.h screens/password_requirements.cpp
  screens/login_controller.h screens/login_controller.cpp
  screens/change_password_controller.h screens/change_password_controller.cpp
)
