// The quiz holder against the stand-in server: the five loads and what each clears at once or
// keeps after a failure, the topics of the held set not asked for again (but asked for again after
// a failure), the latest of two overlapping loads winning, and a failed submission passed on with
// its debug line.

#include "providers/quiz_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "support/served_client.h"
#include "support/wait_until.h"

namespace {

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;
using testing_support::waitUntil;

QStringList* capturedLines = nullptr;
void captureQuizLines(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedLines && message.startsWith(u"[Quiz]")) capturedLines->append(message);
}

class QuizProviderTest : public ::testing::Test {
 protected:
  void failNext(Method method, const QString& path, int status = 500) {
    client.server.scriptNext(method, path, ScriptedAnswer{.status = status, .body = "{}"});
  }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  QuizProvider holder{client.api.get()};
};

TEST_F(QuizProviderTest, EachLoadClearsOrKeepsItsDataAndSetsItsError) {
  // Every kind loaded once, so that there is something to clear or keep.
  runTask(holder.loadSets());
  runTask(holder.loadExam(1));
  runTask(client.api->submitQuizExam(1, QuizAnswers(), 1));
  runTask(holder.loadAttempts());
  runTask(holder.loadTopics(1));
  runTask(holder.loadPracticeQuestions(11));
  ASSERT_FALSE(holder.sets().isEmpty());
  ASSERT_FALSE(holder.attempts().isEmpty());
  ASSERT_FALSE(holder.topics().isEmpty());
  ASSERT_FALSE(holder.practiceQuestions().isEmpty());
  ASSERT_TRUE(holder.exam());

  struct Case {
    const char* label;
    QString path;
    std::function<QCoro::Task<void>()> load;
    std::function<bool()> loading;
    std::function<bool()> hasData;
    std::function<bool()> hasError;
    bool keptOnFailure;
  };
  QuizProvider& h = holder;
  const std::vector<Case> cases = {
      {"sets", QStringLiteral("/api/v2/quiz/sets"), [&h] { return h.loadSets(); },
       [&h] { return h.setsLoading(); }, [&h] { return !h.sets().isEmpty(); },
       [&h] { return h.setsError().has_value(); }, true},
      {"attempts", QStringLiteral("/api/v2/quiz/attempts"), [&h] { return h.loadAttempts(); },
       [&h] { return h.attemptsLoading(); }, [&h] { return !h.attempts().isEmpty(); },
       [&h] { return h.attemptsError().has_value(); }, true},
      // Another set's topics, so that the held ones are not taken as the answer.
      {"topics", QStringLiteral("/api/v2/quiz/set/2/topics"), [&h] { return h.loadTopics(2); },
       [&h] { return h.topicsLoading(); }, [&h] { return !h.topics().isEmpty(); },
       [&h] { return h.topicsError().has_value(); }, true},
      {"practice", QStringLiteral("/api/v2/quiz/topic/11"),
       [&h] { return h.loadPracticeQuestions(11); }, [&h] { return h.practiceLoading(); },
       [&h] { return !h.practiceQuestions().isEmpty(); },
       [&h] { return h.practiceError().has_value(); }, false},
      {"exam", QStringLiteral("/api/v2/quiz/set/1/exam"), [&h] { return h.loadExam(1); },
       [&h] { return h.examLoading(); }, [&h] { return h.exam().has_value(); },
       [&h] { return h.examError().has_value(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    failNext(Method::Get, c.path);
    QSignalSpy notified(&holder, &ChangeNotifier::changed);
    auto load = c.load();
    // At once, before the answer can arrive: loading, no error, and the data cleared or kept.
    EXPECT_TRUE(c.loading());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(c.hasData(), c.keptOnFailure);
    EXPECT_FALSE(c.hasError());
    runTask(std::move(load));
    EXPECT_FALSE(c.loading());
    EXPECT_TRUE(c.hasError());
    EXPECT_EQ(c.hasData(), c.keptOnFailure);
    EXPECT_EQ(notified.count(), 2);
    // The next load clears the error and, answered, fills the data.
    runTask(c.load());
    EXPECT_FALSE(c.hasError());
    EXPECT_TRUE(c.hasData());
  }
}

TEST_F(QuizProviderTest, TheHeldSetsTopicsAreNotAskedForAgainButAFailedSetsAre) {
  const QString first = QStringLiteral("/api/v2/quiz/set/1/topics");
  runTask(holder.loadTopics(1));
  ASSERT_FALSE(holder.topics().isEmpty());
  EXPECT_EQ(holder.topicsSetId(), 1);
  QSignalSpy notified(&holder, &ChangeNotifier::changed);
  runTask(holder.loadTopics(1));
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"), first), 1);
  EXPECT_EQ(notified.count(), 0);

  // Set 2 fails: the list is set 1's, and so "Try again" for set 2 must ask again.
  const QString second = QStringLiteral("/api/v2/quiz/set/2/topics");
  failNext(Method::Get, second);
  runTask(holder.loadTopics(2));
  ASSERT_TRUE(holder.topicsError());
  EXPECT_EQ(holder.topicsSetId(), 1);
  runTask(holder.loadTopics(2));
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"), second), 2);
  EXPECT_FALSE(holder.topicsError());
  EXPECT_EQ(holder.topicsSetId(), 2);
  ASSERT_FALSE(holder.topics().isEmpty());
  EXPECT_EQ(holder.topics()[0].name, u"Základní uzly");
}

TEST_F(QuizProviderTest, OfTwoOverlappingLoadsTheLatestWinsAndLoadingLastsUntilItEnds) {
  // Set 1's answer is held and arrives after set 2's.
  client.server.holdAnswers(QStringLiteral("/api/v2/quiz/set/1/"));
  auto older = holder.loadTopics(1);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  runTask(holder.loadTopics(2));
  client.server.releaseHeld();
  runTask(std::move(older));
  EXPECT_EQ(holder.topicsSetId(), 2);
  ASSERT_FALSE(holder.topics().isEmpty());
  EXPECT_EQ(holder.topics()[0].name, u"Základní uzly");
  EXPECT_FALSE(holder.topicsLoading());

  // The older answers first: it is dropped, and the holder stays loading for the newer one.
  client.server.holdAnswers(QStringLiteral("/api/v2/quiz/set/2/"));
  auto first = holder.loadTopics(1);
  auto latest = holder.loadTopics(2);
  runTask(std::move(first));
  EXPECT_TRUE(holder.topicsLoading());
  EXPECT_EQ(holder.topicsSetId(), 2);
  EXPECT_EQ(holder.topics()[0].name, u"Základní uzly");
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  client.server.releaseHeld();
  runTask(std::move(latest));
  EXPECT_FALSE(holder.topicsLoading());
  EXPECT_EQ(holder.topicsSetId(), 2);
}

TEST_F(QuizProviderTest, SignOutEmptiesTheHolderAndDropsALoadOnItsWay) {
  runTask(holder.loadExam(1));
  runTask(client.api->submitQuizExam(1, QuizAnswers(), 3));
  runTask(holder.loadAttempts());
  runTask(holder.loadTopics(1));
  ASSERT_FALSE(holder.attempts().isEmpty());
  client.server.holdAnswers(QStringLiteral("/api/v2/quiz/attempts"));
  auto late = holder.loadAttempts();
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  holder.clear();
  EXPECT_FALSE(holder.attemptsLoading());
  client.server.releaseHeld();
  runTask(std::move(late));
  EXPECT_TRUE(holder.attempts().isEmpty());
  EXPECT_FALSE(holder.attemptsLoading());
  EXPECT_TRUE(holder.topics().isEmpty());
  EXPECT_FALSE(holder.topicsSetId());
  EXPECT_FALSE(holder.exam());
  // The held set's topics are asked for again.
  runTask(holder.loadTopics(1));
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"),
                                        QStringLiteral("/api/v2/quiz/set/1/topics")),
            2);
}

TEST_F(QuizProviderTest, AFailedSubmissionWritesItsLineAndPassesOn) {
  QStringList lines;
  capturedLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(captureQuizLines);
  failNext(Method::Post, QStringLiteral("/api/v2/quiz/exam/submit"), 503);
  QSignalSpy notified(&holder, &ChangeNotifier::changed);
  bool failed = false;
  try {
    runTask(holder.submitExam(QuizAnswers(), 5, 1));
  } catch (const http::RequestFailure& failure) {
    failed = failure.statusCode() == 503;
  }
  qInstallMessageHandler(previous);
  capturedLines = nullptr;
  EXPECT_TRUE(failed);
  EXPECT_EQ(notified.count(), 0);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.startsWith(u"[Quiz] submitExam error: ");
  })) << lines.join(u'\n').toStdString();
}

}  // namespace
