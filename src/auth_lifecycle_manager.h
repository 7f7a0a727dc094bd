#pragma once
// Starts the signed-in services when the user becomes authenticated and stops them on logout.

class AuthProvider;

class AuthLifecycleManager {
 public:
  explicit AuthLifecycleManager(AuthProvider* auth) : _auth(auth) {}

 private:
  AuthProvider* _auth;
};
