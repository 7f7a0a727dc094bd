// The sign-in and account endpoints of ApiService: how each answer of the server becomes an
// outcome, against the stand-in server with scripted answers.

#include <gtest/gtest.h>

#include "e2e/auth_test_env.h"
#include "models/auth/login_outcome.h"
#include "utils/clock.h"

using auth_test::AuthTestEnv;
using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;

namespace {

// Checks how ApiService turns the status and body of sign-in and account answers into outcomes,
// and what it then keeps in the secure store. Most tests queue a scripted answer for a path, run
// one call to its end, and compare the result, sometimes with the recorded request or the stored
// keys. The answer has to be queued before the call that should receive it. The store lasts for a
// whole test body, so cases that share one must reset it between them.
ScriptedAnswer answer(int status, const char* body) {
  ScriptedAnswer scripted;
  scripted.status = status;
  scripted.body = QByteArray(body);
  return scripted;
}

// Each helper queues one answer and then makes the matching call, so a table row needs only a
// status and a body. The name, password, challenge and code are fixed, because the scripted answer
// decides the outcome, not a check of them.
class AuthEndpointsTest : public AuthTestEnv {
 protected:
  LoginOutcome loginWith(ScriptedAnswer scripted) {
    server.scriptNext(Method::Post, QStringLiteral("/auth/login"), std::move(scripted));
    return runTask(api->login(QStringLiteral("jana"), QStringLiteral("heslo")));
  }
  LoginOutcome verifyWith(ScriptedAnswer scripted) {
    server.scriptNext(Method::Post, QStringLiteral("/auth/login-verify"), std::move(scripted));
    return runTask(api->loginVerify(QStringLiteral("ch"), QStringLiteral("123456")));
  }
};

// Login gives this outcome for a refusal and also for a 200 that lacks something it needs, such as
// the refresh token or the challenge.
const LoginOutcome kInvalidCredentials = LoginFailure::of(LoginFailureReason::invalidCredentials);
// Login gives this outcome when the server fails or cannot be reached, and when the body has the
// wrong shape, such as a list or a number as token.
const LoginOutcome kNetwork = LoginFailure::of(LoginFailureReason::network);

}  // namespace

TEST(LoginOutcomeTest, FailureReasonsHaveTheirTextForm) {
  EXPECT_EQ(toString(LoginFailureReason::invalidCredentials),
            QStringLiteral("LoginFailureReason.invalidCredentials"));
  EXPECT_EQ(toString(LoginFailureReason::tooManyAttempts),
            QStringLiteral("LoginFailureReason.tooManyAttempts"));
  // Compares addresses, not values: of() must hand out one shared object per reason and not build
  // a new one on each call.
  EXPECT_EQ(&LoginFailure::of(LoginFailureReason::network),
            &LoginFailure::of(LoginFailureReason::network));
}

TEST_F(AuthEndpointsTest, LoginAnswers) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    LoginOutcome expected;
    // Whether an access token is in the store after the call. It is true only for the rows that
    // end in LoginSuccess.
    bool stores;
  };
  // The access token may arrive as "token" or "access_token", but must be a non-empty text with a
  // refresh token beside it. A second factor needs a non-empty challenge, while missing methods
  // just give an empty list. Status 201 is refused even with both tokens present. A 429 counts as
  // a network failure here, unlike in loginVerify.
  const Case cases[] = {
      {"second factor", 200,
       R"({"mfa_required": true, "challenge": "c1", "methods": ["email", "totp"]})",
       LoginMfaRequired{QStringLiteral("c1"), {QStringLiteral("email"), QStringLiteral("totp")}},
       false},
      {"second factor without methods", 200, R"({"mfa_required": true, "challenge": "c1"})",
       LoginMfaRequired{QStringLiteral("c1"), {}}, false},
      {"second factor without challenge", 200, R"({"mfa_required": true})", kInvalidCredentials,
       false},
      {"second factor with empty challenge", 200, R"({"mfa_required": true, "challenge": ""})",
       kInvalidCredentials, false},
      {"tokens", 200, R"({"token": "a", "refresh_token": "r", "userId": 12})", LoginSuccess{false},
       true},
      {"enrollment asked", 200,
       R"({"access_token": "a", "refresh_token": "r", "enrollment_required": true})",
       LoginSuccess{true}, true},
      {"no refresh token", 200, R"({"access_token": "a", "userId": 12})", kInvalidCredentials,
       false},
      {"empty access token", 200, R"({"access_token": "", "refresh_token": "r"})",
       kInvalidCredentials, false},
      {"created is not accepted", 201, R"({"access_token": "a", "refresh_token": "r"})",
       kInvalidCredentials, false},
      {"no body", 200, "", kInvalidCredentials, false},
      {"token of the wrong kind", 200, R"({"access_token": 5, "refresh_token": "r"})", kNetwork,
       false},
      {"not an object", 200, "[1, 2]", kNetwork, false},
      {"refused", 401, R"({"error": "Invalid credentials"})", kInvalidCredentials, false},
      {"server failure", 500, R"({"error": "boom"})", kNetwork, false},
      {"rate limited", 429, "", kNetwork, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one store. Without this, the token kept by the "tokens" row would still be
    // there for "no refresh token" and look as if that answer had stored it.
    secure.values().clear();
    EXPECT_EQ(loginWith(answer(c.status, c.body)), c.expected);
    EXPECT_EQ(stored("access_token").has_value(), c.stores);
  }
}

// The identity members come in two spellings: this answer has user_id and groupId, and both must
// reach the store under their snake-case keys.
TEST_F(AuthEndpointsTest, LoginStoresIdentityAsTextAndSendsTheNameUnchanged) {
  // The answer below carries no group name, so this earlier value must survive the login.
  secure.values().insert(QStringLiteral("group_name"), QStringLiteral("Stará skupina"));
  server.scriptNext(Method::Post, QStringLiteral("/auth/login"),
                    answer(200, R"({"token": "a", "refresh_token": "r", "user_id": 12,
                                    "user_name": "jana", "groupId": 3})"));
  // The spaces around the name are deliberate: trimming it before sending would fail the
  // comparison of the body below.
  EXPECT_EQ(runTask(api->login(QStringLiteral(" jana "), QStringLiteral("p ss"))),
            LoginOutcome(LoginSuccess{}));
  EXPECT_EQ(stored("access_token"), QStringLiteral("a"));
  EXPECT_EQ(stored("refresh_token"), QStringLiteral("r"));
  // The answer holds the number 12, but the store keeps texts, so the id is converted on the way
  // in. The group id 3 is treated the same way.
  EXPECT_EQ(stored("user_id"), QStringLiteral("12"));
  EXPECT_EQ(stored("user_name"), QStringLiteral("jana"));
  EXPECT_EQ(stored("group_id"), QStringLiteral("3"));
  EXPECT_EQ(stored("group_name"), QStringLiteral("Stará skupina"))
      << "absent identity keeps what is stored";

  const Json body = server.requests().last().json().value();
  EXPECT_EQ(body, (Json{{"username", " jana "}, {"password", "p ss"}}));
}

// Once a code has been sent, tokens in a 200 mean success even if mfa_required is still true;
// loginVerify does not ask for a second factor again.
TEST_F(AuthEndpointsTest, VerifyAnswers) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    LoginOutcome expected;
  };
  // For a 401 the error text decides: "Invalid or expired challenge" gives expiredChallenge,
  // "Invalid code" gives invalidCode. A body that is the bare JSON text "challenge" is no object,
  // so it falls back to invalidCode although it contains that word.
  const Case cases[] = {
      {"tokens", 200, R"({"access_token": "a", "refresh_token": "r"})", LoginSuccess{false}},
      {"tokens, mfa flag ignored", 200,
       R"({"access_token": "a", "refresh_token": "r", "mfa_required": true})", LoginSuccess{false}},
      {"no tokens", 200, R"({"ok": true})", kInvalidCredentials},
      {"no body", 200, "", kInvalidCredentials},
      {"expired challenge", 401, R"({"error": "Invalid or expired challenge"})",
       LoginFailure::of(LoginFailureReason::expiredChallenge)},
      {"wrong code", 401, R"({"error": "Invalid code"})",
       LoginFailure::of(LoginFailureReason::invalidCode)},
      {"401 not an object", 401, R"("challenge")",
       LoginFailure::of(LoginFailureReason::invalidCode)},
      {"too many attempts", 429, R"({"error": "Too many attempts"})",
       LoginFailure::of(LoginFailureReason::tooManyAttempts)},
      {"server failure", 500, "", kNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifyWith(answer(c.status, c.body)), c.expected);
  }
}

TEST_F(AuthEndpointsTest, UnreachableServerGivesNetworkOutcomes) {
  // With the server gone, each call must still return its own failure value: an outcome, false,
  // nullopt or error. An exception from any of them would fail the test.
  server.stop();
  EXPECT_EQ(runTask(api->login(QStringLiteral("jana"), QStringLiteral("x"))), kNetwork);
  EXPECT_EQ(runTask(api->loginVerify(QStringLiteral("c"), QStringLiteral("1"))), kNetwork);
  EXPECT_FALSE(runTask(api->mfaSendEmail(QStringLiteral("c"))));
  EXPECT_EQ(runTask(api->fetchMe()), std::nullopt);
  EXPECT_EQ(runTask(api->checkClockDrift()), std::nullopt);
  EXPECT_EQ(runTask(api->pushLoginRespond(QStringLiteral("c"), 12)), PushRespondResult::error);
  EXPECT_FALSE(runTask(api->reportError(Json::object())));
}

TEST_F(AuthEndpointsTest, SmallCallsAcceptOnlyTheirStatuses) {
  struct PushCase {
    int status;
    PushRespondResult expected;
  };
  // Only 200 approves; a 202 is an error although it is a success status. A 400 means the wrong
  // number was picked and 403 that the answer was forbidden; the other statuses tried here end as
  // error.
  for (const PushCase& c : {PushCase{200, PushRespondResult::approved},
                            {202, PushRespondResult::error},
                            {400, PushRespondResult::wrongNumber},
                            {403, PushRespondResult::forbidden},
                            {404, PushRespondResult::error},
                            {500, PushRespondResult::error}}) {
    SCOPED_TRACE(c.status);
    server.scriptNext(Method::Post, QStringLiteral("/auth/push-login-respond"),
                      answer(c.status, "{}"));
    EXPECT_EQ(runTask(api->pushLoginRespond(QStringLiteral("ch"), 47)), c.expected);
  }
  // Checks the body of the last case. The selected number goes out as the JSON number 47, not as
  // text.
  EXPECT_EQ(server.requests().last().json().value(),
            (Json{{"challenge", "ch"}, {"selectedNumber", 47}}));

  // An error report may be answered with 200 or 201. The 202 case shows that the call does not
  // accept the whole 2xx range.
  for (const auto& [status, expected] :
       {std::pair{200, true}, {201, true}, {202, false}, {500, false}}) {
    SCOPED_TRACE(status);
    server.scriptNext(Method::Post, QStringLiteral("/api/v2/errors"), answer(status, "{}"));
    EXPECT_EQ(runTask(api->reportError(Json{{"sMessage", "x"}})), expected);
  }

  // Stricter than the error report: here even 201 counts as a failure.
  for (const auto& [status, expected] : {std::pair{200, true}, {201, false}, {401, false}}) {
    SCOPED_TRACE(status);
    server.scriptNext(Method::Post, QStringLiteral("/auth/mfa-send-email"), answer(status, "{}"));
    EXPECT_EQ(runTask(api->mfaSendEmail(QStringLiteral("ch"))), expected);
  }

  server.scriptNext(Method::Get, QStringLiteral("/data/me"),
                    answer(200, R"({"quickActions": {"chat": "forced"}})"));
  EXPECT_EQ(runTask(api->fetchMe()), (Json{{"quickActions", {{"chat", "forced"}}}}));
  // A 200 without a body gives nullopt and not an empty object, so the caller can tell that no
  // profile came.
  server.scriptNext(Method::Get, QStringLiteral("/data/me"), answer(200, ""));
  EXPECT_EQ(runTask(api->fetchMe()), std::nullopt);
}

TEST_F(AuthEndpointsTest, ClockDriftFromTheDateHeader) {
  // The device clock runs 90 s ahead of the server; HTTP dates have whole seconds.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The time is read before the request, so the server's date may be slightly later than now. The
  // clock stays fixed at 90 s past that reading however long the call takes.
  FixedClock ahead(now.addSecs(90));
  // Installs a pointer to a local object as the clock in use, so it has to be taken out again
  // before this object goes away.
  Clock::install(&ahead);
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/qr/games"),
                    answer(200, R"({"data": {"games": []}})"));
  const auto drift = runTask(api->checkClockDrift());
  ASSERT_TRUE(drift.has_value());
  // The drift is in milliseconds and positive when the device is ahead. With now at 12:00:00.7 and
  // a Date of 12:00:00 it is 90700; if the server answers at 12:00:01.2, the Date is 12:00:01 and
  // the drift 89700. Hence one second of room on each side.
  EXPECT_GE(drift->count(), 89000);
  EXPECT_LE(drift->count(), 91000);

  ScriptedAnswer withoutDate = answer(200, "{}");
  // Without a Date header there is nothing to compare with. The result must be nullopt, since a
  // drift of 0 would claim that the clocks agree.
  withoutDate.withDate = false;
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/qr/games"), withoutDate);
  EXPECT_EQ(runTask(api->checkClockDrift()), std::nullopt);
  Clock::install(nullptr);
}

TEST_F(AuthEndpointsTest, ClockDriftAgainstTheServersOwnClock) {
  const auto login =
      runTask(api->login(QStringLiteral("jana"), QString::fromUtf8(auth_test::kLeader.password)));
  ASSERT_TRUE(login.success());
  const auto drift = runTask(api->checkClockDrift());
  ASSERT_TRUE(drift.has_value());
  // Both sides read the real time, so little should remain beyond the fraction of a second that
  // the Date header drops.
  EXPECT_LE(drift->count(), 2000);
}

TEST_F(AuthEndpointsTest, LogoutClearsTheStoreWhateverTheServerSays) {
  // Fills the six session keys with a dummy value, so that an empty store afterwards proves that
  // each of them was removed.
  const auto fillStore = [this] {
    for (const char* key :
         {"access_token", "refresh_token", "user_id", "user_name", "group_id", "group_name"}) {
      secure.values().insert(QString::fromLatin1(key), QStringLiteral("v"));
    }
  };
  {
    SCOPED_TRACE("no refresh token: nothing is sent");
    fillStore();
    // Without a refresh token logout skips the request, but the five keys that are left must still
    // be cleared.
    secure.values().remove(QStringLiteral("refresh_token"));
    runTask(api->logout());
    EXPECT_TRUE(secure.values().isEmpty());
    EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 0);
  }
  {
    SCOPED_TRACE("the server fails the sign-out");
    fillStore();
    server.scriptNext(Method::Post, QStringLiteral("/auth/logout"), answer(500, "{}"));
    runTask(api->logout());
    EXPECT_TRUE(secure.values().isEmpty());
    // The first block sent nothing, so the count of 1 belongs to this sign-out. It also shows that
    // a 500 is not answered with a second attempt.
    EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 1);
  }
  {
    SCOPED_TRACE("the store cannot be cleared");
    fillStore();
    // Makes removing access_token fail. A server error is swallowed above, but a store that keeps
    // its token must be reported to the caller as an exception.
    secure.failNext(FakeSecureStore::Op::remove, 4, QStringLiteral("access_token"));
    EXPECT_ANY_THROW(runTask(api->logout()));
  }
}
