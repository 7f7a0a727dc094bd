#pragma once
// Fetches a finished report card's file from the current server with the signed-in user's bearer
// header into the application's private download folder and opens the local copy with the
// desktop's program for it (see services/downloads/private_download.h: no token in a URL).

#include <QCoro/QCoroTask>
#include <QString>
#include <stdexcept>

class AuthService;
struct ReportJob;

// The download failed or the desktop refused the file; the message is the text the user sees.
class ReportDownloadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file arrived, but no program of the desktop opened it: the report card is fine and waits at
// `localPath`.
class ReportOpenFailure : public ReportDownloadFailure {
 public:
  explicit ReportOpenFailure(QString localPath)
      : ReportDownloadFailure("Nepodařilo se otevřít stažení vysvědčení"),
        _localPath(std::move(localPath)) {}
  const QString& localPath() const { return _localPath; }

 private:
  QString _localPath;
};

class ReportDownloadService {
 public:
  explicit ReportDownloadService(AuthService* auth) : _auth(auth) {}

  AuthService* authService() const { return _auth; }

  // Downloads the job's file (named as the server names it, a ".pdf" or ".zip" kept, else
  // "vysvedceni-<id>" with the job's format) and opens it. Fails with ReportDownloadFailure:
  // "Stažení vysvědčení se nezdařilo" when the file did not arrive (nothing is opened then),
  // ReportOpenFailure ("Nepodařilo se otevřít stažení vysvědčení") when the desktop refused it.
  QCoro::Task<void> downloadAndOpen(ReportJob job);

 private:
  AuthService* _auth;
};
