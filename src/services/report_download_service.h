#pragma once
// Opens a finished report card's download in the user's browser, with the signed-in user's token
// in the query (the browser cannot send the bearer header).

#include <QCoro/QCoroTask>
#include <stdexcept>

class AuthService;
struct ReportJob;

// The platform refused to open the download; the message is the text the user sees.
class ReportDownloadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReportDownloadService {
 public:
  explicit ReportDownloadService(AuthService* auth) : _auth(auth) {}

  AuthService* authService() const { return _auth; }

  // Builds the job's download URL on the current server and hands it to the UrlOpener; fails with
  // ReportDownloadFailure "Nepodařilo se otevřít stažení vysvědčení" when it is refused.
  QCoro::Task<void> downloadAndOpen(ReportJob job);

 private:
  AuthService* _auth;
};
