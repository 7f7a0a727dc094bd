// The server client against a scripted loopback server: the bearer token, the one shared refresh
// and the one re-send, the 429 retry, rotation by another process, failure reports and the server
// switch.

#include "services/api/api_service.h"

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// Stands in for the report service and keeps what it is given, so that tests can check which
// failures were reported, in what order and with what text.
class RecordingReports : public ErrorReportService {
 public:
  struct Report {
    QString context;
    QString message;
    ErrorKind kind;
    bool fatal;
  };
  void report(const QString& context, std::exception_ptr error, const QString&, ErrorKind kind,
              bool fatal) override {
    // The exception is turned into its text at once, so a test can compare a plain string instead
    // of rethrowing. The unnamed third argument is not kept.
    reports.push_back({context, describeError(error), kind, fatal});
  }
  std::vector<Report> reports;
};

// Answers 200 to the bearer of `token` and 401 to anything else.
ScriptedServer::Handler protectedBy(QByteArray token) {
  // The token is captured by value, because the server keeps the handler long after this function
  // has returned.
  return [token](const RecordedRequest& request) {
    // The whole header value is compared, so a missing header, an old token and another scheme all
    // end in the 401 below.
    if (request.header("authorization") == "Bearer " + token) {
      return ScriptedReply::json(200, Json{{"data", json::str(request.path)}});
    }
    return ScriptedReply::json(401, Json{{"error", "token expired"}});
  };
}

// A refresh answer in its full form, with a new access token and a new refresh token.
ScriptedReply tokens(const char* access, const char* refresh) {
  return ScriptedReply::json(200, Json{{"access_token", access}, {"refresh_token", refresh}});
}

// Builds a real ApiService over a fake token store and a loopback server. Tests script the server,
// put tokens into the store and then look at three things: the requests that arrived, the tokens
// left in the store and how often onUnauthorized was called.
class ApiServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server address is shared by the whole process, so it is reset before and after each
    // test; otherwise one test's server would carry over into the next.
    ApiConfig::resetForTests();
    runTask(deviceInfo.init());
    // The reporter is global as well. It points to a member of this fixture, which is why TearDown
    // must take it back.
    ErrorReporter::setService(&reports);
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    ApiService::RefreshTiming timing;
    // Shortens the pause before a refresh answered with 429 is tried again, so the retry tests
    // stay quick.
    timing.retryAfter429 = 50ms;
    api->setRefreshTiming(timing);
    // Counts the calls that would sign the user out. Most tests need to know that this happened
    // exactly once or not at all.
    api->onUnauthorized = [this] { ++unauthorized; };
  }
  void TearDown() override {
    // The client goes first, while the reporter and the objects it was given pointers to are still
    // there.
    api.reset();
    ErrorReporter::setService(nullptr);
    ApiConfig::resetForTests();
  }

  // Writes past AuthService straight into the store, which is also how the tests play another
  // process that renews the tokens.
  void storeTokens(const QString& access, const QString& refresh) {
    store.values().insert(QStringLiteral("access_token"), access);
    store.values().insert(QStringLiteral("refresh_token"), refresh);
  }
  QString stored(const char* key) { return store.values().value(QString::fromLatin1(key)); }

  // Runs a request that must fail and returns its failure. If the request succeeds there is no
  // failure to return, so the test is marked as failed and an exception ends it. Exceptions of
  // other types pass through.
  http::RequestFailure failureOf(QCoro::Task<http::HttpResponse> task) {
    try {
      runTask(std::move(task));
    } catch (const http::RequestFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the request did not fail";
    throw std::runtime_error("no failure");
  }

  // The order matters: auth points to the store, and api is given pointers to auth and deviceInfo.
  // Members are destroyed in reverse, so each user goes before what it uses.
  ScriptedServer server;
  FakeSecureStore store;
  AuthService auth{&store};
  DeviceInfoService deviceInfo;
  RecordingReports reports;
  std::unique_ptr<ApiService> api;
  int unauthorized = 0;
};

}  // namespace

TEST_F(ApiServiceTest, RequestsCarryTheBearerTokenAndTheUserAgent) {
  server.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json{{"data", 1}});
  });
  runTask(api->client().get(QStringLiteral("/data/a")));  // nothing stored: no header
  // An empty token is not the same as no token: the first request above has no authorization
  // header, while this one has the scheme with nothing after it.
  store.values().insert(QStringLiteral("access_token"), QString());
  runTask(api->client().get(QStringLiteral("/data/b")));  // a stored empty token is still sent
  storeTokens(QStringLiteral("abc"), QStringLiteral("r"));
  runTask(api->client().get(QStringLiteral("/data/c")));

  ASSERT_EQ(server.requests().size(), 3);
  EXPECT_EQ(server.requests()[0].header("authorization"), std::nullopt);
  // "Bearer " with the empty token; the server side trims the trailing blank of a header value.
  EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer");
  EXPECT_EQ(server.requests()[2].header("authorization"), "Bearer abc");
  for (const auto& request : server.requests()) {
    // The user agent and the accept header do not depend on being signed in, so all three requests
    // must have them.
    EXPECT_EQ(request.header("user-agent"), deviceInfo.userAgent().toUtf8());
    EXPECT_EQ(request.header("accept"), "application/json");
  }
}

TEST_F(ApiServiceTest, RequestsAnswered401TogetherShareOneRefreshAndEachIsReSent) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.fallback(protectedBy("new"));
  ScriptedReply refresh = tokens("new", "r2");
  // The delay keeps the refresh running while the other 401 answers come in, so all three requests
  // meet the same refresh.
  refresh.delayMs = 100;
  server.on("POST", "/auth/refresh", refresh);

  // A QCoro task starts running when it is created, so all three requests are under way before the
  // first one is waited for.
  std::vector<QCoro::Task<http::HttpResponse>> calls;
  for (const char* path : {"/data/one", "/data/two", "/data/three"}) {
    calls.push_back(api->client().get(QString::fromLatin1(path)));
  }
  for (auto& call : calls) EXPECT_EQ(runTask(std::move(call)).statusCode, 200);

  // Three requests were refused, yet a single refresh went out. A second one would present r1
  // again after it had been exchanged for r2.
  ASSERT_EQ(server.count("POST", "/auth/refresh"), 1);
  const RecordedRequest refreshCall = server.requestsTo("POST", "/auth/refresh")[0];
  EXPECT_EQ(refreshCall.header("x-supports-rotation"), "1");
  // The refresh carries the expired access token in its header as well as the refresh token in its
  // body.
  EXPECT_EQ(refreshCall.header("authorization"), "Bearer old");
  EXPECT_EQ(refreshCall.body, QByteArray(R"({"refresh_token":"r1"})"));
  for (const char* path : {"/data/one", "/data/two", "/data/three"}) {
    const auto sent = server.requestsTo("GET", QString::fromLatin1(path));
    // Each request was sent twice, first with the old token and then with the new one.
    ASSERT_EQ(sent.size(), 2) << path;
    EXPECT_EQ(sent[0].header("authorization"), "Bearer old");
    EXPECT_EQ(sent[1].header("authorization"), "Bearer new");
  }
  // With rotation both tokens change, so both must be stored: keeping r1 would make the next
  // refresh fail.
  EXPECT_EQ(stored("access_token"), QStringLiteral("new"));
  EXPECT_EQ(stored("refresh_token"), QStringLiteral("r2"));
  EXPECT_EQ(unauthorized, 0);
}

TEST_F(ApiServiceTest, AReSentRequestIsNeverRefreshedAgain) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  // Refuses every token, even the renewed one. Without a limit the client would go on refreshing
  // and re-sending for ever.
  server.on("GET", "/data/x", ScriptedReply::json(401, Json{{"error", "no"}}));
  server.on("POST", "/auth/refresh", tokens("new", "r2"));

  const http::RequestFailure failure = failureOf(api->client().get(QStringLiteral("/data/x")));
  EXPECT_EQ(failure.statusCode(), 401);
  // The caller receives the first attempt's failure.
  EXPECT_EQ(failure.request().headers.value("Authorization"), "Bearer old");
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
  // The first attempt and one re-send. The user stays signed in, since the refresh itself
  // succeeded.
  EXPECT_EQ(server.count("GET", "/data/x"), 2);
  EXPECT_EQ(unauthorized, 0);
}

TEST_F(ApiServiceTest, WithoutARefreshTokenTheUserIsSignedOut) {
  // Only the access token is stored, so there is nothing to refresh with.
  store.values().insert(QStringLiteral("access_token"), QStringLiteral("old"));
  server.on("GET", "/data/x", ScriptedReply::json(401, Json{{"error", "no"}}));
  const http::RequestFailure failure = failureOf(api->client().get(QStringLiteral("/data/x")));
  EXPECT_EQ(failure.statusCode(), 401);
  // No refresh is attempted without a refresh token; the user is signed out at once, and the
  // caller still gets its 401.
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
  EXPECT_EQ(unauthorized, 1);
}

TEST_F(ApiServiceTest, ARefreshAnswered429IsTriedOnceMore) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.fallback(protectedBy("new"));
  int calls = 0;
  // The first refresh is put off with a 429 and the second succeeds. The counter is captured by
  // reference, so it must outlive the request below.
  server.on("POST", "/auth/refresh", [&calls](const RecordedRequest&) {
    return ++calls == 1 ? ScriptedReply::json(429, Json{{"error", "slow down"}})
                        : tokens("new", "r2");
  });
  EXPECT_EQ(runTask(api->client().get(QStringLiteral("/data/x"))).statusCode, 200);
  // The refused try and the one after the pause. The caller notices nothing but the delay.
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 2);
  EXPECT_EQ(unauthorized, 0);
}

TEST_F(ApiServiceTest, ARefreshAnswered429TwiceFails) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.fallback(protectedBy("new"));
  server.on("POST", "/auth/refresh", ScriptedReply::json(429, Json{{"error", "slow down"}}));
  EXPECT_EQ(failureOf(api->client().get(QStringLiteral("/data/x"))).statusCode(), 401);
  // There is no third try. After the second 429 the refresh counts as failed, so the caller gets
  // its 401 and the user is signed out.
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 2);
  EXPECT_EQ(unauthorized, 1);
}

TEST_F(ApiServiceTest, RefreshAnswersWithoutANewAccessTokenRenewNothing) {
  // Answers that look like success but bring no usable access token: missing, empty, not a text,
  // or no body at all. The last row has good tokens, but under a 201, and only a 200 is accepted.
  const std::pair<const char*, ScriptedReply> refused[] = {
      {"200 without a token", ScriptedReply::json(200, Json{{"refresh_token", "r2"}})},
      {"200 with an empty token",
       ScriptedReply::json(200, Json{{"access_token", ""}, {"token", ""}})},
      {"200 with a number", ScriptedReply::json(200, Json{{"access_token", 5}})},
      {"200 without a body", ScriptedReply::empty(200)},
      {"204", ScriptedReply::empty(204)},
      {"201 with tokens",
       [] {
         // tokens() always builds a 200, so the status is changed on a copy.
         ScriptedReply reply = tokens("new", "r2");
         reply.status = 201;
         return reply;
       }()},
  };
  for (const auto& [name, reply] : refused) {
    SCOPED_TRACE(name);
    // The rounds share one fixture, so tokens, counter and refresh answer are set anew each time.
    storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
    unauthorized = 0;
    server.fallback(protectedBy("new"));
    server.on("POST", "/auth/refresh", reply);
    EXPECT_EQ(failureOf(api->client().get(QStringLiteral("/data/x"))).statusCode(), 401);
    // The old pair must survive a useless answer; an empty or half-written pair would be worse
    // than an expired one.
    EXPECT_EQ(stored("access_token"), QStringLiteral("old"));
    EXPECT_EQ(stored("refresh_token"), QStringLiteral("r1"));
    EXPECT_EQ(unauthorized, 1);
  }
}

TEST_F(ApiServiceTest, ARefreshAnswerWithTokenButNoRefreshTokenKeepsTheOldRefreshToken) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  // An entry that has nothing to do with the refresh, to show that storing new tokens leaves the
  // rest of the store alone.
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("12"));
  server.fallback(protectedBy("t2"));
  // The access token may also come under the name "token".
  server.on("POST", "/auth/refresh", ScriptedReply::json(200, Json{{"token", "t2"}}));
  EXPECT_EQ(runTask(api->client().get(QStringLiteral("/data/x"))).statusCode, 200);
  EXPECT_EQ(stored("access_token"), QStringLiteral("t2"));
  // An answer without a refresh token means that the old one still holds, so r1 is neither removed
  // nor replaced by an empty text.
  EXPECT_EQ(stored("refresh_token"), QStringLiteral("r1"));
  EXPECT_EQ(stored("user_id"), QStringLiteral("12"));
}

TEST_F(ApiServiceTest, ATokenRenewedElsewhereIsUsedWithoutARefreshCall) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  // The store is changed before the 401 goes out. When the client sees the refusal, the stored
  // token is no longer the one it sent, so it can re-send with "new" straight away.
  server.on("GET", "/data/x", [this](const RecordedRequest& request) {
    if (request.header("authorization") == "Bearer new")
      return ScriptedReply::json(200, Json{{"data", 1}});
    // Another process renews the pair while this request is on its way.
    storeTokens(QStringLiteral("new"), QStringLiteral("r2"));
    return ScriptedReply::json(401, Json{{"error", "expired"}});
  });
  EXPECT_EQ(runTask(api->client().get(QStringLiteral("/data/x"))).statusCode, 200);
  // A refresh here would use up the other process's fresh r2 for nothing.
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
}

TEST_F(ApiServiceTest, ARefusedRefreshCountsWhenAnotherProcessRotatedTheTokens) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.fallback(protectedBy("new"));
  // Here the other process is faster only after the refresh has been sent. The refusal alone would
  // mean a sign-out, so the client has to look into the store again before it gives up.
  server.on("POST", "/auth/refresh", [this](const RecordedRequest&) {
    storeTokens(QStringLiteral("new"), QStringLiteral("r2"));  // the other process won the race
    return ScriptedReply::json(401, Json{{"error", "refresh token already used"}});
  });
  EXPECT_EQ(runTask(api->client().get(QStringLiteral("/data/x"))).statusCode, 200);
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
  // The pair in the store changed meanwhile, so the refused refresh counts as done and the user
  // stays signed in.
  EXPECT_EQ(unauthorized, 0);
}

TEST_F(ApiServiceTest, ServerFailuresAreReportedExceptTheErrorUpload) {
  ScriptedReply silent;
  silent.never = true;
  for (const auto& [path, status] : std::vector<std::pair<const char*, int>>{{"/s400", 400},
                                                                             {"/s403", 403},
                                                                             {"/s404", 404},
                                                                             {"/s405", 405},
                                                                             {"/s409", 409},
                                                                             {"/s422", 422},
                                                                             {"/s429", 429},
                                                                             {"/s500", 500},
                                                                             {"/s503", 503}}) {
    server.on("GET", QString::fromLatin1(path), ScriptedReply::json(status, Json{{"error", "E"}}));
  }
  // The upload of error reports fails too. Reporting that failure would lead to another upload,
  // which could fail in turn.
  server.on("POST", "/api/v2/errors", ScriptedReply::json(500, Json{{"error", "E"}}));
  server.on("GET", "/silent", silent);

  // The last path asks the same route as /s422 but with a query, to see whether the query reaches
  // the report.
  for (const char* path : {"/s400", "/s403", "/s404", "/s405", "/s409", "/s422", "/s429", "/s500",
                           "/s503", "/s422?nYear=2024"}) {
    failureOf(api->client().get(QString::fromLatin1(path)));
  }
  failureOf(api->client().post(QStringLiteral("/api/v2/errors"), Json{{"sMessage", "x"}}));
  http::RequestOptions slow;
  slow.path = QStringLiteral("/silent");
  // Shorter than the default, so the silent path ends in a time-out soon.
  slow.receiveTimeout = 100ms;
  failureOf(api->client().send(slow));

  std::vector<QString> contexts;
  for (const auto& report : reports.reports) {
    contexts.push_back(report.context);
    EXPECT_EQ(report.kind, ErrorKind::caught);
    EXPECT_FALSE(report.fatal);
  }
  // Six reports from twelve failed requests. Missing are 403, 404, 409 and 429, the error upload
  // and the time-out. The rest stand in the order of the requests, and the last one keeps its
  // query.
  EXPECT_EQ(contexts,
            (std::vector<QString>{QStringLiteral("api GET /s400"), QStringLiteral("api GET /s405"),
                                  QStringLiteral("api GET /s422"), QStringLiteral("api GET /s500"),
                                  QStringLiteral("api GET /s503"),
                                  QStringLiteral("api GET /s422?nYear=2024")}));
  // Index 2 is /s422. The text joins the status, the method, the path and the server's own "error"
  // text.
  EXPECT_EQ(reports.reports[2].message, QStringLiteral("HTTP 422 GET /s422 — E"));
}

TEST_F(ApiServiceTest, AReSentRequestFailingWith500IsReportedAndTheCallerGetsThe401) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.on("POST", "/auth/refresh", tokens("new", "r2"));
  // The old token gets a 401 and the renewed one a 500, so the two attempts fail in different
  // ways.
  server.on("GET", "/data/r", [](const RecordedRequest& request) {
    return request.header("authorization") == "Bearer new"
               ? ScriptedReply::json(500, Json{{"error", "boom"}})
               : ScriptedReply::json(401, Json{{"error", "expired"}});
  });
  EXPECT_EQ(failureOf(api->client().get(QStringLiteral("/data/r"))).statusCode(), 401);
  // Only the 500 of the second attempt is reported. The 401 is part of the normal renewal and
  // leaves no report, although it is what the caller receives.
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_EQ(reports.reports[0].context, QStringLiteral("api GET /data/r"));
  EXPECT_EQ(reports.reports[0].message, QStringLiteral("HTTP 500 GET /data/r — boom"));
}

TEST_F(ApiServiceTest, ChangeServerMovesRequestsAndRefreshes) {
  ScriptedServer other;
  other.fallback(protectedBy("new"));
  other.on("POST", "/auth/refresh", tokens("new", "r2"));
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));

  // The slash at the end must be dropped, as the next line compares with the address without it;
  // kept, it would double the slash before each path.
  api->changeServer(other.baseUrl() + QStringLiteral("/"));
  EXPECT_EQ(api->baseUrl(), other.baseUrl());
  EXPECT_EQ(ApiConfig::currentBaseUrl(), other.baseUrl());
  EXPECT_EQ(runTask(api->client().get(QStringLiteral("/data/x"))).statusCode, 200);
  // The refresh has to follow the switch as well; sent to the former server, it would hand the
  // refresh token to the wrong place.
  EXPECT_EQ(other.count("POST", "/auth/refresh"), 1);
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_EQ(stored("access_token"),
            QStringLiteral("new"));  // tokens are not touched by the switch itself

  // An address the client cannot use changes nothing.
  EXPECT_THROW(api->changeServer(QStringLiteral("ftp://camp.example")), std::invalid_argument);
  // The refused address must leave both the client and ApiConfig where they were, so the check
  // comes before any change.
  EXPECT_EQ(api->baseUrl(), other.baseUrl());
  EXPECT_EQ(ApiConfig::currentBaseUrl(), other.baseUrl());
}

TEST_F(ApiServiceTest, TheConstructorTakesAValidBaseUrlIntoApiConfig) {
  EXPECT_EQ(ApiConfig::currentBaseUrl(), server.baseUrl());
  // An unusable address does not make the constructor throw. The new client takes the address
  // ApiConfig already holds, here that of the fixture's server.
  ApiService stray(&auth, &deviceInfo, QStringLiteral("no scheme"));
  EXPECT_EQ(stray.baseUrl(), server.baseUrl());
}

TEST_F(ApiServiceTest, TheTokenGoesOnlyToTheCurrentServersOrigin) {
  ScriptedServer foreign;  // another port: another origin
  foreign.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json{{"data", 1}});
  });
  server.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json{{"data", 1}});
  });
  storeTokens(QStringLiteral("secret"), QStringLiteral("r1"));

  http::RequestOptions options;
  // A full address in place of a path is sent as it stands, so the client has to compare its
  // origin with the current server before adding the token.
  options.path = foreign.baseUrl() + QStringLiteral("/picture.png");
  runTask(api->send(options));
  runTask(api->client().get(foreign.baseUrl() + QStringLiteral("/direct.png")));
  // The opposite case: a full address on the current server still gets the token, so it is the
  // origin that decides and not whether the address is written out.
  runTask(api->send([&] {
    http::RequestOptions own;
    own.path = server.baseUrl() + QStringLiteral("/media/own.png");
    return own;
  }()));

  ASSERT_EQ(foreign.requests().size(), 2);
  for (const auto& request : foreign.requests())
    EXPECT_EQ(request.header("authorization"), std::nullopt);
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer secret");
}

TEST_F(ApiServiceTest, AFailedTokenReadFailsTheRequestInsteadOfSendingIt) {
  // Makes the next read of the access token fail once. A failed read is not the same as no token
  // stored.
  store.failNext(FakeSecureStore::Op::read, 1, QStringLiteral("access_token"));
  const http::RequestFailure failure = failureOf(api->client().get(QStringLiteral("/data/x")));
  // Sent without a header, the request would come back as a 401 and look like an expired session;
  // failing early keeps the two apart.
  EXPECT_EQ(failure.kind(), http::FailureKind::unknown);
  EXPECT_TRUE(server.requests().isEmpty());
}

// ---- The signed-in session: requests belong to the session that made them ----

TEST_F(ApiServiceTest, A401OfASessionThatEndedIsNeitherRefreshedNorReSentAsTheNextUser) {
  storeTokens(QStringLiteral("a-token"), QStringLiteral("a-refresh"));
  bool answer = false;
  ScriptedReply refused = ScriptedReply::json(401, Json{{"error", "expired"}});
  // Holds the answer back until the flag is set, so the test decides what happens before the 401
  // arrives.
  refused.readyWhen = [&answer] { return answer; };
  server.on("GET", "/data/x", refused);
  server.on("POST", "/auth/refresh", tokens("b-new", "b-refresh2"));

  QCoro::Task<http::HttpResponse> call = api->client().get(QStringLiteral("/data/x"));
  // The request must have reached the server before the session changes; otherwise it might still
  // be sent as part of B's session.
  ASSERT_TRUE(waitUntil([this] { return server.count("GET", "/data/x") == 1; }));
  // A signs out and B signs in while A's request waits for its answer.
  AuthService::beginNewSession();
  // B's tokens are in the store before the answer is released, so the client finds a token that
  // differs from the one it sent, just as after a renewal elsewhere. Only the session tells the
  // two cases apart.
  storeTokens(QStringLiteral("b-token"), QStringLiteral("b-refresh"));
  answer = true;

  EXPECT_EQ(failureOf(std::move(call)).statusCode(), 401);
  EXPECT_EQ(server.count("GET", "/data/x"), 1) << "re-sent with the next user's token";
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
  EXPECT_EQ(unauthorized, 0) << "B must not be signed out for A's answer";
  EXPECT_EQ(stored("access_token"), QStringLiteral("b-token"));
}

TEST_F(ApiServiceTest, ARefreshAnsweredAfterASignOutStoresNothing) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.on("GET", "/data/x", ScriptedReply::json(401, Json{{"error", "expired"}}));
  bool answer = false;
  ScriptedReply refresh = tokens("new", "r2");
  // Keeps the refresh open while the user signs out below.
  refresh.readyWhen = [&answer] { return answer; };
  server.on("POST", "/auth/refresh", refresh);
  server.on("POST", "/auth/logout", ScriptedReply::json(200, Json::object()));

  QCoro::Task<http::HttpResponse> call = api->client().get(QStringLiteral("/data/x"));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", "/auth/refresh") == 1; }));
  // Signs out between the sending of the refresh and its answer, and only then is the answer
  // released.
  runTask(api->logout());
  answer = true;

  // The caller gets a cancel and not the 401 it started with, because the session ended under it.
  EXPECT_EQ(failureOf(std::move(call)).kind(), http::FailureKind::cancel);
  // Had the late answer been stored, "new" and "r2" would have signed the user in again after
  // signing out.
  EXPECT_FALSE(store.values().contains(QStringLiteral("access_token")));
  EXPECT_FALSE(store.values().contains(QStringLiteral("refresh_token")));
  EXPECT_EQ(server.count("GET", "/data/x"), 1);
  EXPECT_EQ(unauthorized, 0);
}

// The application closing while a token refresh is on the wire: the client and the token store
// go, and the refresh that ends with them touches neither.
TEST_F(ApiServiceTest, ARefreshCutOffByTheClientsCloseTouchesNothingThatWentWithIt) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.on("GET", "/data/x", ScriptedReply::json(401, Json{{"error", "expired"}}));
  ScriptedReply refresh = tokens("new", "r2");
  refresh.never = true;
  server.on("POST", "/auth/refresh", refresh);
  // A client and token service of their own, so they can be destroyed in the middle of the test
  // while the fixture's stay whole. The store below them is shared and survives.
  auto closing = std::make_unique<AuthService>(&store);
  auto client = std::make_unique<ApiService>(closing.get(), &deviceInfo, server.baseUrl());
  bool ended = false;
  // The client and the flag are passed as parameters, which are copied into the coroutine's frame,
  // while captures would stay in the lambda object. The flag is set however the request ends.
  auto call = [](ApiService* api, bool* done) -> QCoro::Task<void> {
    try {
      co_await api->client().get(QStringLiteral("/data/x"));
    } catch (const std::exception&) {
    }
    *done = true;
  };
  // Nobody waits for the task, as at a real close; the test watches the flag instead.
  spawn(call(client.get(), &ended), QStringLiteral("test.call"), ErrorKind::caught);
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", "/auth/refresh") == 1; }));
  // The client goes before the token service it points to, while the refresh still waits for an
  // answer that never comes.
  client.reset();
  closing.reset();
  // The cut-off request must come to an end and not hang, or the flag would stay false.
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_EQ(stored("refresh_token"), QStringLiteral("r1"));
}

TEST_F(ApiServiceTest, ASignOutCutsOffTheRequestsOnTheWire) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  ScriptedReply silent;
  silent.never = true;
  server.on("GET", "/data/slow", silent);
  server.on("POST", "/auth/logout", ScriptedReply::json(200, Json::object()));

  QCoro::Task<http::HttpResponse> call = api->client().get(QStringLiteral("/data/slow"));
  // Waits until the request is on the wire, so that the sign-out has something to cut off.
  ASSERT_TRUE(waitUntil([this] { return server.count("GET", "/data/slow") == 1; }));
  runTask(api->logout());
  // Well within the 30 s receive time-out.
  try {
    // The limit of five seconds makes sure that the cancel ended the request and not the ordinary
    // time-out.
    runTask(std::move(call), 5s);
    ADD_FAILURE() << "the request did not fail";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::cancel);
  }
}

TEST_F(ApiServiceTest, A401ToARequestSentWithoutATokenIsTheCallersAnswerAlone) {
  // A wrong password: no token stored, so none was sent.
  server.on("POST", "/auth/login", ScriptedReply::json(401, Json{{"error", "bad credentials"}}));
  const http::RequestFailure failure =
      failureOf(api->client().post(QStringLiteral("/auth/login"), Json{{"username", "x"}}));
  // With no token sent, the 401 cannot mean an expired one, so it goes straight to the caller
  // without a refresh or a sign-out.
  EXPECT_EQ(failure.statusCode(), 401);
  EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
  EXPECT_EQ(unauthorized, 0) << "a sign-out beside the sign-in would wipe its error text";
}

TEST_F(ApiServiceTest, ARequestCancelledDuringItsRefreshReportsTheCancel) {
  storeTokens(QStringLiteral("old"), QStringLiteral("r1"));
  server.fallback(protectedBy("new"));
  bool answer = false;
  ScriptedReply refresh = tokens("new", "r2");
  refresh.readyWhen = [&answer] { return answer; };
  server.on("POST", "/auth/refresh", refresh);

  http::RequestOptions options;
  options.path = QStringLiteral("/data/x");
  options.cancelToken = std::make_shared<http::CancelToken>();
  // A second handle on the same token, so the test can cancel after the options have been handed
  // over.
  const std::shared_ptr<http::CancelToken> cancel = options.cancelToken;
  QCoro::Task<http::HttpResponse> call = api->client().send(options);
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", "/auth/refresh") == 1; }));
  // The cancel comes while the refresh is open, and the refresh then succeeds. The client must
  // look at the cancel again before it re-sends.
  cancel->cancel();
  answer = true;

  EXPECT_EQ(failureOf(std::move(call)).kind(), http::FailureKind::cancel);
  // Only the first attempt arrived; the renewed token is not used for a request nobody wants any
  // more.
  EXPECT_EQ(server.count("GET", "/data/x"), 1);
}

TEST_F(ApiServiceTest, TheTokenGoesOnlyToTheServerTheRequestIsSentTo) {
  ScriptedServer other;
  server.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json{{"data", 1}});
  });
  storeTokens(QStringLiteral("secret"), QStringLiteral("r"));
  // Slows the store down, so the token read is still going on when the server is changed below.
  store.setLatency(50ms);
  // An address on the server in use when the request was made...
  QCoro::Task<http::HttpResponse> call =
      api->client().get(server.baseUrl() + QStringLiteral("/media/picture.png"));
  // ...which stops being the user's server while the token is being read.
  api->changeServer(other.baseUrl());
  // The full address still leads to the former server, which answers as usual.
  EXPECT_EQ(runTask(std::move(call)).statusCode, 200);
  ASSERT_EQ(server.requests().size(), 1);
  // The origin is compared after the token has been read. A check made only at the start would
  // have sent the token to a server that is no longer the user's.
  EXPECT_EQ(server.requests()[0].header("authorization"), std::nullopt);
}

TEST_F(ApiServiceTest, EveryClientHasAnUploadTimeOut) {
  // Without one, an upload whose connection stalls waits for the kernel to give up.
  for (http::HttpClient* client : {&api->client(), &api->refreshClient(), &api->plainClient()})
    EXPECT_EQ(client->options().sendTimeout, std::optional<std::chrono::milliseconds>(30s));
}

TEST(ApiServiceShortDebugData, CutsLongTextsAt4000Characters) {
  // The limit itself is still allowed: 4000 characters stay whole, and 4001 lose one and say so.
  EXPECT_EQ(ApiService::_shortDebugData(QString(4000, u'a')), QString(4000, u'a'));
  EXPECT_EQ(ApiService::_shortDebugData(QString(4001, u'a')),
            QString(4000, u'a') + QStringLiteral("... [truncated 1 chars]"));
  // A JSON value is written in its compact form, without blanks.
  EXPECT_EQ(ApiService::_shortDebugData(Json{{"a", 1}}), QStringLiteral(R"({"a":1})"));
}

// A large answer's line holds the start of its text; the rest is never written out.
TEST(ApiServiceShortDebugData, ALargeValueGivesTheStartOfItsText) {
  Json many = Json::array();
  for (int n = 0; n < 50000; ++n) many.push_back(Json{{"nId", n}, {"sName", "Tábor"}});
  // The text is all plain letters up to one accented letter at its very end, far behind the cut.
  const Json letters(std::string(20000, 'a') + "č");
  const Json justOver(std::string(4100, 'a'));
  // Builds the expected line the slow way, by writing out the whole value and keeping 4000
  // characters. The ending gives no count, because a text that was never written out in full has
  // no known length.
  const auto startOf = [](const Json& value) {
    return QString::fromUtf8(json::dump(value)).left(4000) + QStringLiteral("... [truncated]");
  };
  EXPECT_EQ(ApiService::_shortDebugData(many), startOf(many));
  // A JSON value that is a string is shown as its bare text: the line starts with the letter and
  // not with a quotation mark.
  EXPECT_EQ(ApiService::_shortDebugData(letters),
            QString(4000, u'a') + QStringLiteral("... [truncated]"));
  // A text short enough to be written whole says how much was cut.
  EXPECT_EQ(ApiService::_shortDebugData(justOver),
            QString(4000, u'a') + QStringLiteral("... [truncated 100 chars]"));
}
