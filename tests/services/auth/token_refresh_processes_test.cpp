// Two processes that share the tokens and the lock file make one refresh: the second one waits for
// the lock, then finds the renewed token and re-sends without a call of its own.
//
// The second process is this test binary again, running only TokenRefreshSecondProcess.Run with the
// server address and the shared folder in its environment; run on its own, that test skips.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/test_home.h"

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

const char* kBaseVariable = "ORVIK_TEST_REFRESH_BASE_URL";
const char* kDirVariable = "ORVIK_TEST_REFRESH_SHARED_DIR";

QCoro::Task<http::HttpResponse> requestThroughSharedStore(QString baseUrl, QString dir,
                                                          QString path) {
  FileSecureStore store(dir + QStringLiteral("/tokens.json"));
  AuthService auth(&store);
  ApiService api(&auth, nullptr, baseUrl);
  ApiService::RefreshTiming timing;
  timing.lockDirectory = dir;
  api.setRefreshTiming(timing);
  co_return co_await api.client().get(path);
}

}  // namespace

TEST(TokenRefreshSecondProcess, Run) {
  const QString baseUrl = qEnvironmentVariable(kBaseVariable);
  const QString dir = qEnvironmentVariable(kDirVariable);
  if (baseUrl.isEmpty() || dir.isEmpty())
    GTEST_SKIP() << "started by TokenRefreshAcrossProcesses only";
  const http::HttpResponse response =
      runTask(requestThroughSharedStore(baseUrl, dir, QStringLiteral("/data/second")), 60s);
  EXPECT_EQ(response.statusCode, 200);
}

TEST(TokenRefreshAcrossProcesses, TwoProcessesSharingTheTokensMakeOneRefresh) {
  const QString dir = testHome() + QStringLiteral("/shared");
  QDir().mkpath(dir);
  {
    FileSecureStore store(dir + QStringLiteral("/tokens.json"));
    runTask(store.write(QStringLiteral("access_token"), QStringLiteral("old")));
    runTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("r1")));
  }

  ScriptedServer server;
  server.fallback([](const RecordedRequest& request) {
    if (request.header("authorization") == "Bearer new")
      return ScriptedReply::json(200, Json{{"data", 1}});
    return ScriptedReply::json(401, Json{{"error", "expired"}});
  });
  QProcess second;
  // The first refresh is held until the second process has been refused too, and a little longer,
  // so that the second process finds the lock taken.
  auto secondSeen = std::make_shared<QElapsedTimer>();
  ScriptedReply refresh =
      ScriptedReply::json(200, Json{{"access_token", "new"}, {"refresh_token", "r2"}});
  refresh.readyWhen = [&server, &second, secondSeen] {
    if (second.state() == QProcess::NotRunning && secondSeen->isValid()) return true;
    if (!secondSeen->isValid() && server.count("GET", "/data/second") > 0) secondSeen->start();
    return secondSeen->isValid() && secondSeen->elapsed() > 500;
  };
  server.on("POST", "/auth/refresh", refresh);

  auto first = requestThroughSharedStore(server.baseUrl(), dir, QStringLiteral("/data/first"));
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", "/auth/refresh") == 1; }));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kBaseVariable), server.baseUrl());
  environment.insert(QString::fromLatin1(kDirVariable), dir);
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=TokenRefreshSecondProcess.Run")});
  ASSERT_TRUE(second.waitForStarted());

  EXPECT_EQ(runTask(std::move(first), 60s).statusCode, 200);
  ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
  const QByteArray output = second.readAll();
  EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

  EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
  const auto secondCalls = server.requestsTo("GET", QStringLiteral("/data/second"));
  ASSERT_EQ(secondCalls.size(), 2);
  EXPECT_EQ(secondCalls[0].header("authorization"), "Bearer old");
  EXPECT_EQ(secondCalls[1].header("authorization"), "Bearer new");
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/token_refresh.lock")));
}
