# Biometric sign-in: the service over the local-authentication facility.
