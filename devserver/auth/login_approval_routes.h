#pragma once
// Sign-in approval by number matching, as the stand-in server keeps it: a request belongs to one
// user, offers several numbers of which one is right, and can be answered once.
//
//   POST /auth/push-login-respond  {"challenge": text, "selectedNumber": integer}, signed in
//        200 {"status": "approved"}  the right number, by the request's own user
//        400 wrong number            the request is rejected for good
//        403 unknown challenge, another user's request, or one already answered
//        422 a body without both members; 401 without a valid access token
//
// Requests are opened by tests (and by nobody else: the stand-in has no second device).

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace devserver {

class DevServer;

struct DevLoginRequest {
  enum class Status { pending, approved, rejected };

  QString challenge;
  qint64 userId = 0;
  QList<int> numbers;
  int rightNumber = 0;
  Status status = Status::pending;
};

class LoginApprovals : public QObject {
  Q_OBJECT
 public:
  explicit LoginApprovals(QObject* parent) : QObject(parent) {}

  // The server's requests (made with the server's routes).
  static LoginApprovals& of(DevServer& server);

  // Opens a request with a fresh random challenge; `rightNumber` must be one of `numbers`.
  const DevLoginRequest& open(qint64 userId, QList<int> numbers, int rightNumber);
  DevLoginRequest* find(const QString& challenge);

 private:
  QList<DevLoginRequest> _requests;
};

}  // namespace devserver
