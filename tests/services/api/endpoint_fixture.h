#pragma once
// The server client against a scripted loopback server, for the endpoint tests: every answer is
// scripted per route, every request is recorded, failure reports are collected.
//
// `outcome` runs one endpoint call and names what the caller got: "empty", "value: …" or
// "fails: <what>", so a table of scripted answers and expected outcomes covers a method's accepted
// statuses and its failure folding in a few lines.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/api_config.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "support/run_task.h"
#include "support/scripted_server.h"

namespace endpoint_test {

using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

class CountingReports : public ErrorReportService {
 public:
  void report(const QString& context, std::exception_ptr, const QString&, ErrorKind,
              bool) override {
    contexts << context;
  }
  QStringList contexts;
};

// One call of an endpoint method, turned into "empty" or "value: …" (failures are caught by
// `outcome`). No captures: the call's state lives in its parameters.
using Call = std::function<QCoro::Task<std::string>(ApiService&)>;

// A scripted answer for one route and what the caller must get. An expected "fails" matches any
// failure; "fails: text" one whose message contains the text.
struct Row {
  const char* label;
  QByteArray method;
  QString path;
  ScriptedReply reply;
  std::string expected;
};

class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::resetForTests();
    testing_support::runTask(deviceInfo.init());
    ErrorReporter::setService(&reports);
    store.values().insert(QStringLiteral("access_token"), QStringLiteral("token"));
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    api->onUnauthorized = [this] { ++unauthorized; };
  }
  void TearDown() override {
    api.reset();
    ErrorReporter::setService(nullptr);
    ApiConfig::resetForTests();
  }

  std::string outcome(const Call& call) {
    try {
      return testing_support::runTask(call(*api), std::chrono::seconds(30));
    } catch (const std::exception& error) {
      return std::string("fails: ") + error.what();
    }
  }

  static bool matches(const std::string& got, const std::string& expected) {
    if (expected == "fails") return got.rfind("fails", 0) == 0;
    if (expected.rfind("fails: ", 0) == 0) {
      return got.rfind("fails: ", 0) == 0 && got.find(expected.substr(7)) != std::string::npos;
    }
    if (expected == "value") return got.rfind("value", 0) == 0;
    return got == expected;
  }

  // Scripts each row's answer in turn and checks the call's outcome.
  void runTable(const Call& call, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label);
      server.on(row.method, row.path, row.reply);
      const std::string got = outcome(call);
      EXPECT_TRUE(matches(got, row.expected)) << "got " << got << ", expected " << row.expected;
    }
  }

  ScriptedServer server;
  FakeSecureStore store;
  AuthService auth{&store};
  DeviceInfoService deviceInfo;
  CountingReports reports;
  std::unique_ptr<ApiService> api;
  int unauthorized = 0;
};

inline ScriptedReply reply(int status, const Json& body) {
  return ScriptedReply::json(status, body);
}
inline ScriptedReply empty(int status) { return ScriptedReply::empty(status); }

}  // namespace endpoint_test
