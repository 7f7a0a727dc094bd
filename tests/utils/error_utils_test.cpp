// describeError: the exact Czech texts for request failures with and without an answer, and for
// other errors.

#include "utils/error_utils.h"

#include <gtest/gtest.h>

#include "platform/http/http_types.h"
#include "services/sync/sync_service.h"

using http::FailureKind;

namespace {

http::RequestOptions request(const char* method, const char* url) {
  http::RequestOptions options;
  options.method = method;
  options.uri = QUrl(QString::fromUtf8(url));
  options.path = options.uri.path();
  return options;
}

http::RequestFailure withoutAnswer(FailureKind kind, const char* method = "POST",
                                   const char* url = "https://s.example/auth/login") {
  return http::RequestFailure(request(method, url), std::nullopt, kind, {});
}

http::RequestFailure withAnswer(std::optional<int> status, Json body, const char* method = "GET",
                                const char* url = "https://s.example/api/v2/event/5?nYear=2024") {
  http::HttpResponse response;
  response.statusCode = status;
  response.data = std::move(body);
  return http::RequestFailure(request(method, url), response, FailureKind::badResponse, {});
}

}  // namespace

TEST(DescribeError, FailuresWithoutAnAnswerNameTheReason) {
  const std::pair<FailureKind, const char*> cases[] = {
      {FailureKind::connectionTimeout, "Server neodpovídá (timeout) — POST /auth/login"},
      {FailureKind::sendTimeout, "Server neodpovídá (timeout) — POST /auth/login"},
      {FailureKind::receiveTimeout, "Server neodpovídá (timeout) — POST /auth/login"},
      {FailureKind::badCertificate, "Neplatný certifikát serveru — POST /auth/login"},
      {FailureKind::cancel, "Požadavek zrušen — POST /auth/login"},
      {FailureKind::connectionError, "Bez připojení k serveru — POST /auth/login"},
      {FailureKind::badResponse, "Chyba připojení — POST /auth/login"},
      {FailureKind::unknown, "Chyba připojení — POST /auth/login"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(describeError(withoutAnswer(kind)), QString::fromUtf8(text))
        << http::failureKindName(kind).toStdString();
  }
  // The separator is a blank, an em dash (U+2014) and a blank.
  EXPECT_TRUE(
      describeError(withoutAnswer(FailureKind::cancel)).contains(QStringLiteral(" \u2014 ")));
}

TEST(DescribeError, FailuresWithAnAnswerGiveStatusRequestAndServerText) {
  const QString longPage =
      QStringLiteral("<html>") + QString(400, u'x') + QStringLiteral("</html>");
  const QString longError(400, u'e');
  const std::pair<http::RequestFailure, QString> cases[] = {
      {withAnswer(500, Json{{"error", "Internal"}, {"details", {{"message", "db down"}}}}),
       QStringLiteral("HTTP 500 GET /api/v2/event/5 — Internal (db down)")},
      {withAnswer(422, Json{{"error", "Invalid"}, {"details", "sName missing"}}),
       QStringLiteral("HTTP 422 GET /api/v2/event/5 — Invalid (sName missing)")},
      {withAnswer(400, Json{{"error", "Bad"}, {"details", ""}}),
       QStringLiteral("HTTP 400 GET /api/v2/event/5 — Bad")},
      {withAnswer(400, Json{{"error", "Bad"}, {"details", 12}}),
       QStringLiteral("HTTP 400 GET /api/v2/event/5 — Bad")},
      {withAnswer(400, Json{{"error", "Bad"}, {"details", {{"message", ""}}}}),
       QStringLiteral("HTTP 400 GET /api/v2/event/5 — Bad")},
      // Neither "error" nor "details" is ever cut.
      {withAnswer(409, Json{{"error", json::str(longError)}}),
       QStringLiteral("HTTP 409 GET /api/v2/event/5 — ") + longError},
      // Without a usable "error" the body's text is the fallback, cut to 300 characters.
      {withAnswer(502, Json(json::str(longPage))),
       QStringLiteral("HTTP 502 GET /api/v2/event/5 — ") + longPage.left(300)},
      {withAnswer(500, Json{{"error", ""}, {"details", "ignored"}}),
       QStringLiteral("HTTP 500 GET /api/v2/event/5 — {\"error\":\"\",\"details\":\"ignored\"}")},
      {withAnswer(500, Json{{"error", 5}}),
       QStringLiteral("HTTP 500 GET /api/v2/event/5 — {\"error\":5}")},
      {withAnswer(404, Json(nullptr)), QStringLiteral("HTTP 404 GET /api/v2/event/5 — ")},
      {withAnswer(std::nullopt, Json("odd")),
       QStringLiteral("HTTP null GET /api/v2/event/5 — odd")},
      // The path stays as sent (percent-encoded), without scheme, host or query.
      {withAnswer(403, Json("no"), "DELETE",
                  "http://h:8080/api/v2/chat/rooms/a%20b%2Fc/members?x=1"),
       QStringLiteral("HTTP 403 DELETE /api/v2/chat/rooms/a%20b%2Fc/members — no")},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(describeError(failure), text);
}

TEST(DescribeError, OtherErrorsGiveTheirOwnText) {
  EXPECT_EQ(describeError(std::runtime_error("Unexpected response: 204")),
            QStringLiteral("Unexpected response: 204"));
  EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("boom"))),
            QStringLiteral("boom"));
  EXPECT_EQ(describeError(std::make_exception_ptr(QStringLiteral("jen text"))),
            QStringLiteral("jen text"));
  // A request failure thrown and caught as exception_ptr is still described as one.
  EXPECT_EQ(describeError(std::make_exception_ptr(withoutAnswer(FailureKind::cancel))),
            QStringLiteral("Požadavek zrušen — POST /auth/login"));
  EXPECT_EQ(describeError(std::make_exception_ptr(42)), QStringLiteral("Neznámá chyba"));
}

// What the user reads leaves the request line out: the reason, or the status and the server's
// own text.
TEST(DescribeErrorForUser, KeepsTheReasonAndTheServerTextWithoutTheRequestLine) {
  const std::pair<http::RequestFailure, QString> cases[] = {
      {withoutAnswer(FailureKind::connectionError), QStringLiteral("Bez připojení k serveru")},
      {withoutAnswer(FailureKind::receiveTimeout), QStringLiteral("Server neodpovídá (timeout)")},
      {withAnswer(500, Json{{"error", "Internal"}, {"details", {{"message", "db down"}}}}),
       QStringLiteral("HTTP 500 — Internal (db down)")},
      {withAnswer(404, Json(nullptr)), QStringLiteral("HTTP 404")},
  };
  for (const auto& [failure, text] : cases) {
    EXPECT_EQ(describeErrorForUser(failure), text);
    EXPECT_EQ(describeErrorForUser(std::make_exception_ptr(failure)), text);
  }
  EXPECT_EQ(describeErrorForUser(std::runtime_error("Unexpected response: 204")),
            QStringLiteral("Unexpected response: 204"));
}

// A sign-out in the middle of a sync run ends it; what the pending page and the snack bar then
// show reads in Czech like every other failure, not in the run's own English.
TEST(DescribeErrorForUser, ASyncRunEndedByTheSignOutReadsInCzech) {
  EXPECT_EQ(describeErrorForUser(std::make_exception_ptr(SyncSessionEnded())),
            QStringLiteral("Synchronizace skončila: uživatel byl odhlášen"));
  EXPECT_EQ(describeError(std::make_exception_ptr(SyncSessionEnded())),
            QStringLiteral("Synchronizace skončila: uživatel byl odhlášen"));
}
