# Tests of the sign-in, change-password and biometric parts.
