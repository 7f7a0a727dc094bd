#pragma once
// Downloads finished report cards with the signed-in user's token.
//
// So far only the construction exists: it keeps the token store.

class AuthService;

class ReportDownloadService {
 public:
  explicit ReportDownloadService(AuthService* auth) : _auth(auth) {}

  AuthService* authService() const { return _auth; }

 private:
  AuthService* _auth;
};
