/*
 * Holds sign-in requests in memory and lets the signed-in user answer one by picking a number. A
 * request starts as pending in open(), is looked up by its challenge in find(), and the route
 * moves it once to approved or rejected. The list hangs on the server as a child object, so the
 * route and other callers reach the same requests through of().
 */
#include "devserver/auth/login_approval_routes.h"

#include <QRandomGenerator>

#include "devserver/dev_server.h"
#include "devserver/route_helpers.h"

namespace devserver {

// Finds the instance among the server's direct children or makes it on first use; the server, as
// its parent, deletes it.
LoginApprovals& LoginApprovals::of(DevServer& server) {
  auto* approvals = server.findChild<LoginApprovals*>(QString(), Qt::FindDirectChildrenOnly);
  if (!approvals) approvals = new LoginApprovals(&server);
  return *approvals;
}

const DevLoginRequest& LoginApprovals::open(qint64 userId, QList<int> numbers, int rightNumber) {
  DevLoginRequest request;
  // 16 random bytes become a challenge of 32 hex digits.
  QByteArray raw(16, Qt::Uninitialized);
  QRandomGenerator::system()->generate(raw.begin(), raw.end());
  request.challenge = QString::fromLatin1(raw.toHex());
  request.userId = userId;
  request.numbers = std::move(numbers);
  request.rightNumber = rightNumber;
  _requests.append(std::move(request));
  // The reference points into the list, so use it before the next open(), which may move the
  // elements.
  return _requests.last();
}

DevLoginRequest* LoginApprovals::find(const QString& challenge) {
  for (DevLoginRequest& request : _requests) {
    if (request.challenge == challenge) return &request;
  }
  return nullptr;
}

void registerLoginApprovalRoutes(DevServer& server) {
  LoginApprovals::of(server);
  server.addRoute(Method::Post, QStringLiteral("/auth/push-login-respond"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return routes::unauthorized();
                    const std::optional<Json> body = request.jsonObject();
                    const std::optional<QString> challenge =
                        body ? routes::textMember(*body, "challenge") : std::nullopt;
                    const std::optional<qint64> selected =
                        body ? routes::intMember(*body, "selectedNumber") : std::nullopt;
                    if (!challenge || !selected) {
                      return errorResponse(
                          422, QStringLiteral("challenge and selectedNumber are required"));
                    }
                    DevLoginRequest* pending = LoginApprovals::of(server).find(*challenge);
                    // All three cases get the same answer, so a caller cannot learn whether a
                    // challenge exists or whose it is.
                    if (!pending || pending->userId != user->id ||
                        pending->status != DevLoginRequest::Status::pending) {
                      return errorResponse(403, QStringLiteral("This request cannot be approved"));
                    }
                    if (*selected != pending->rightNumber) {
                      // One wrong pick uses the request up: a second try, even with the right
                      // number, meets the 403 above.
                      pending->status = DevLoginRequest::Status::rejected;
                      return errorResponse(400, QStringLiteral("Wrong number"));
                    }
                    pending->status = DevLoginRequest::Status::approved;
                    return jsonResponse(Json{{"status", "approved"}});
                  });
}

}  // namespace devserver
