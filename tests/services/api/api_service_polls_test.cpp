// The poll, wish and report endpoints against a scripted server: bodies (or none), the vote's
// option id, the jobs' limit and the key order of a new job, which Python's json module reads
// back pair by pair.

#include <gtest/gtest.h>

#include "models/reports/report_job.h"
#include "models/wish_box/wish.h"
#include "services/api/endpoint_fixture.h"
#include "support/python_json.h"

namespace {

using namespace endpoint_test;

using testing_support::pythonKeyOrder;

// Runs one createReportJob call with fixed persons, onlyUsers true and "pdf", so that only the
// year and the two dates vary between calls. An empty optional is handed on as it is. The persons
// are out of order on purpose of the check below: a body with 1 before 3 would show that the list
// had been sorted on its way.
QCoro::Task<std::string> createJob(ApiService& api, std::optional<int> year,
                                   std::optional<QString> from, std::optional<QString> to) {
  const QList<qint64> persons{3, 1};
  const ReportJob job =
      co_await api.createReportJob(persons, true, QStringLiteral("pdf"), year, from, to);
  co_return "value: " + std::to_string(job.nId);
}

// The id stands under "jobId" here, and createJob prints the job's nId, so each successful call
// gives "value: 9".
const Json kJobAnswer = Json{{"data", {{"jobId", 9}, {"status", "queued"}}}};

class PollEndpoints : public EndpointTest {};

TEST_F(PollEndpoints, BodiesAndMethods) {
  // One answer serves all six calls, so this test says nothing about how answers are read, only
  // about what was sent.
  server.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json{{"data", {{"aOptions", Json::array()}}}});
  });
  outcome([](ApiService& api) -> QCoro::Task<std::string> {
    co_await api.closePoll(4);
    co_await api.deletePoll(4);
    co_await api.deleteWish(6);
    const QList<QString> options{QStringLiteral("a"), QStringLiteral("b")};
    co_await api.updatePoll(4, QStringLiteral("Q"), options);
    co_await api.votePoll(4, 31);
    co_await api.sendWish(QStringLiteral("Víc her"), WishType::complaint);
    co_return "empty";
  });
  const auto& requests = server.requests();
  // An assertion that stops the test, since the lines below index up to requests[5].
  ASSERT_EQ(requests.size(), 6);
  EXPECT_EQ(requests[0].method + ' ' + requests[0].path.toUtf8(), "PATCH /api/v2/polls/4/close");
  EXPECT_EQ(requests[1].method + ' ' + requests[1].path.toUtf8(), "DELETE /api/v2/polls/4");
  EXPECT_EQ(requests[2].method + ' ' + requests[2].path.toUtf8(), "DELETE /api/v2/wishes/6");
  // The two polls calls and the wish deletion send no body at all, not even an empty JSON object.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(requests[i].body.isEmpty()) << requests[i].body.toStdString();
  }
  EXPECT_EQ(requests[3].method, "PUT");
  // The raw bytes are compared, not parsed JSON, so the order of the keys and the lack of blanks
  // count too.
  EXPECT_EQ(requests[3].body, R"({"sQuestion":"Q","aOptions":["a","b"]})");
  EXPECT_EQ(requests[4].path, QStringLiteral("/api/v2/polls/4/vote"));
  // The option's id goes out as it was given: 31 stays 31, though no poll here has that many
  // options.
  EXPECT_EQ(requests[4].body, R"({"nOption":31})");
  EXPECT_EQ(requests[5].body, QByteArray(R"({"sText":"Víc her","sType":"complaint"})"));
}

TEST_F(PollEndpoints, ListsNeedADataListOfObjects) {
  const QString polls = QStringLiteral("/api/v2/polls");
  // Each row names a method, a path, the scripted reply and the expected outcome. An empty list is
  // a good answer ("value: 0"), while a missing list, an object in its place or one element that
  // is no object fails the whole call, so a page can tell "no polls" from a broken answer.
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        const QList<Json> list = co_await api.fetchPolls();
        co_return "value: " + std::to_string(list.size());
      },
      {
          {"list", "GET", polls, reply(200, Json{{"data", {Json{{"nId", 1}}, Json{{"nId", 2}}}}}),
           "value: 2"},
          {"empty list", "GET", polls, reply(200, Json{{"data", Json::array()}}), "value: 0"},
          {"no data", "GET", polls, reply(200, Json::object()), "fails"},
          {"data an object", "GET", polls, reply(200, Json{{"data", Json::object()}}), "fails"},
          {"element not an object", "GET", polls, reply(200, Json{{"data", {1}}}), "fails"},
          {"server error", "GET", polls, reply(500, Json::object()), "fails"},
      });
}

TEST_F(PollEndpoints, JobsAreAskedFiveAtATime) {
  const QString path = QStringLiteral("/api/v2/reports");
  // The first job carries its id as "nId" and the second as "jobId". Printing jobs[1].nId, which
  // must be 2, shows that both names are read.
  server.on("GET", path,
            reply(200, Json{{"data", {Json{{"nId", 1}, {"status", "done"}}, Json{{"jobId", 2}}}}}));
  EXPECT_EQ(outcome([](ApiService& api) -> QCoro::Task<std::string> {
              const QList<ReportJob> jobs = co_await api.fetchReportJobs();
              co_return "value: " + std::to_string(jobs.size()) + " " + std::to_string(jobs[1].nId);
            }),
            "value: 2 2");
  ASSERT_EQ(server.count("GET", path), 1);
  // The path leaves out the query and the target keeps it, so the limit can only be checked on the
  // target.
  EXPECT_EQ(server.requestsTo("GET", path)[0].target, QStringLiteral("/api/v2/reports?limit=5"));

  // A fraction where the job's progress count belongs must fail the read and not be rounded to 1
  // or 2.
  server.on("GET", QStringLiteral("/api/v2/reports/2"),
            reply(200, Json{{"data", {{"nId", 2}, {"done", 1.5}}}}));
  // rfind with position 0 returns 0 only when the text starts with "fails", so whatever follows
  // the word is left open.
  EXPECT_EQ(outcome([](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.fetchReportJob(2);
              co_return "empty";
            }).rfind("fails", 0),
            0u);
}

TEST_F(PollEndpoints, NewJobKeysInOrderWithFormatLast) {
  const QString path = QStringLiteral("/api/v2/reports");
  server.on("POST", path, reply(201, kJobAnswer));
  // The three calls run one after the other, so sent[0] has a year, sent[1] both dates and sent[2]
  // neither.
  EXPECT_EQ(outcome([](ApiService& api) { return createJob(api, 2024, {}, {}); }), "value: 9");
  EXPECT_EQ(outcome([](ApiService& api) {
              return createJob(api, {}, QStringLiteral("2024-07-01"), QStringLiteral("2024-07-15"));
            }),
            "value: 9");
  EXPECT_EQ(outcome([](ApiService& api) { return createJob(api, {}, {}, {}); }), "value: 9");
  const auto sent = server.requestsTo("POST", path);
  ASSERT_EQ(sent.size(), 3);
  // Optional keys stand between "onlyUsers" and "format", and one that was not given is absent
  // altogether, not sent as null.
  EXPECT_EQ(pythonKeyOrder(sent[0].body),
            (QStringList{"personIds", "onlyUsers", "year", "format"}));
  EXPECT_EQ(pythonKeyOrder(sent[1].body),
            (QStringList{"personIds", "onlyUsers", "dateFrom", "dateTo", "format"}));
  EXPECT_EQ(pythonKeyOrder(sent[2].body), (QStringList{"personIds", "onlyUsers", "format"}));
  EXPECT_EQ(sent[1].json()["personIds"], Json({3, 1}));
  EXPECT_EQ(sent[1].json()["dateTo"], "2024-07-15");
  EXPECT_EQ(sent[0].json()["year"], 2024);
  EXPECT_EQ(sent[0].json()["onlyUsers"], true);
}

}  // namespace
