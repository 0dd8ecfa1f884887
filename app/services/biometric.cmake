# Biometric sign-in: the service over the local-authentication facility.
target_sources(app PRIVATE
  platform/local_authentication.h
  services/biometric_service.h services/biometric_service.cpp
)
