// The quiz endpoints against the stand-in server, which grades honestly: the demo sets and their
// topics, practice questions with the right answers and exams without them, a submission graded
// against the exam the user was last given, and the attempts newest first. Failures of the
// answer's shape reach the caller.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "models/quiz_records.h"
#include "models/record_fields.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/served_client.h"

namespace {

using testing_support::runTask;

// Each test gets its own server and client, so an exam given or an attempt stored in one test is
// not seen by another. Within a test the order matters: a submission is graded against the exam
// fetched before it, and without one it is refused. Calls that should fail go through a helper
// that turns the exception into a short text, so a wrong record shape and an HTTP error can be
// compared in the same way. The practice questions serve as the answer key for checking the
// grading.
class QuizEndpointsTest : public ::testing::Test {
 protected:
  // Gives "type: ..." for an answer of the wrong shape, "status N" for a failed request and "none"
  // when the task completes; a request failure without a status reads as "status 0". Other
  // exceptions are not caught and fail the test. The task is taken by value and moved on, as a
  // coroutine task cannot be copied.
  std::string failureOf(QCoro::Task<void> task) {
    try {
      runTask(std::move(task));
    } catch (const RecordTypeError& error) {
      return std::string("type: ") + error.what();
    } catch (const http::RequestFailure& failure) {
      return "status " + std::to_string(failure.statusCode().value_or(0));
    }
    return "none";
  }

  // Declared before the client because members are built in this order and the client is
  // constructed from it.
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
};

TEST_F(QuizEndpointsTest, TheDemoSetsTopicsAndPracticeQuestionsRead) {
  const QList<QuizSet> sets = runTask(client.api->fetchQuizSets());
  // The checks below index the first two sets, so a shorter list has to stop the test here.
  ASSERT_GE(sets.size(), 2);
  EXPECT_TRUE(sets[0].groupTag);
  EXPECT_FALSE(sets[1].groupTag);
  EXPECT_GT(sets[0].config.examQuestionCount, 0);

  const QList<QuizTopic> topics = runTask(client.api->fetchQuizTopics(sets[0].id));
  ASSERT_FALSE(topics.isEmpty());
  bool picture = false;
  bool video = false;
  for (const QuizTopic& topic : topics) {
    const QList<QuizQuestion> questions = runTask(client.api->fetchQuizTopicQuestions(topic.id));
    EXPECT_EQ(questions.size(), topic.questionCount);
    for (const QuizQuestion& question : questions) {
      // Counted rather than searched for, so a question with two right options fails as well as
      // one with none.
      int correct = 0;
      for (const QuizOption& option : question.options) correct += option.isCorrect() ? 1 : 0;
      EXPECT_EQ(correct, 1) << question.text.toStdString();
      // The conditional picks one of the two flags to set, so a medium of any type other than
      // "video" counts as a picture. The flags are checked after the loop because a single topic
      // need not have both.
      if (question.mediaUrl) {
        (question.mediaType == u"video" ? video : picture) = true;
        // The URL is used as the request path as it stands, so it must lead to a file that the
        // same server really serves.
        const auto media = runTask(client.api->send([&] {
          http::RequestOptions options;
          options.path = *question.mediaUrl;
          return options;
        }()));
        EXPECT_FALSE(media.bytes.isEmpty());
      }
    }
  }
  EXPECT_TRUE(picture);
  EXPECT_TRUE(video);
  // The client is passed as a parameter and not captured: parameters are copied into the
  // coroutine's own frame, while captures live in the lambda object.
  EXPECT_EQ(failureOf([](ApiService* api) -> QCoro::Task<void> {
              co_await api->fetchQuizTopics(999);
            }(client.api.get())),
            "status 404");
}

TEST_F(QuizEndpointsTest, AnExamIsGradedAgainstTheOneGivenAndStoredAsTheNewestAttempt) {
  const QuizSet set = runTask(client.api->fetchQuizSets())[0];
  // Without an exam given there is nothing to grade.
  EXPECT_EQ(failureOf([](ApiService* api, qint64 id) -> QCoro::Task<void> {
              co_await api->submitQuizExam(id, QuizAnswers(), 5);
            }(client.api.get(), set.id)),
            "status 422");

  const QuizExam exam = runTask(client.api->fetchQuizExam(set.id));
  ASSERT_EQ(exam.questions.size(), set.config.examQuestionCount);
  qint64 points = 0;
  for (const QuizQuestion& question : exam.questions) {
    points += question.points;
    for (const QuizOption& option : question.options) EXPECT_FALSE(option.correct);
  }
  // The maximum is the sum over the questions drawn for this exam, not over the whole set.
  EXPECT_EQ(exam.maxScore, points);
  // Rounded up, so a fraction of a point counts against the user: a ratio of 0.75 of 10 points is
  // 7.5 and needs 8.
  EXPECT_EQ(exam.passScore, static_cast<qint64>(std::ceil(set.config.passRatio * points)));
  EXPECT_EQ(exam.timeLimitSec, set.config.timeLimitSec);

  // The right answers, from the practice of every topic of the set.
  QHash<qint64, qint64> right;
  for (const QuizTopic& topic : runTask(client.api->fetchQuizTopics(set.id))) {
    for (const QuizQuestion& question : runTask(client.api->fetchQuizTopicQuestions(topic.id))) {
      for (const QuizOption& option : question.options) {
        // Maps question id to the id of its right option. This works because exam and practice use
        // the same ids; a question not found here would read as 0.
        if (option.isCorrect()) right.insert(question.id, option.id);
      }
    }
  }
  // The first question right, the second wrong, the rest unanswered, one answer to no question.
  QuizAnswers answers;
  const QuizQuestion& first = exam.questions[0];
  const QuizQuestion& second = exam.questions[1];
  answers.set(first.id, right.value(first.id));
  // Takes the first option unless it is the right one, and then the second. With a single right
  // option, the one taken is surely wrong.
  const qint64 wrong =
      second.options[0].id == right.value(second.id) ? second.options[1].id : second.options[0].id;
  answers.set(second.id, wrong);
  answers.set(987654, 1);
  const QuizResult result = runTask(client.api->submitQuizExam(set.id, answers, 42));
  // The answer to an unknown question must not add a result, so the count stays that of the exam.
  ASSERT_EQ(result.results.size(), exam.questions.size());
  // Only the first answer earns points; the wrong one and the blanks neither add nor subtract.
  EXPECT_EQ(result.score, first.points);
  EXPECT_EQ(result.maxScore, exam.maxScore);
  EXPECT_EQ(result.passScore, exam.passScore);
  EXPECT_EQ(result.passed, result.score >= result.passScore);
  EXPECT_TRUE(result.results[0].correct);
  EXPECT_EQ(result.results[1].chosenOptionId, wrong);
  EXPECT_FALSE(result.results[1].correct);
  // A blank has no chosen option at all, which differs from a wrong choice, yet the result still
  // tells which option was right.
  EXPECT_FALSE(result.results[2].chosenOptionId);
  EXPECT_FALSE(result.results[2].correct);
  EXPECT_EQ(result.results[2].correctOptionId, right.value(exam.questions[2].id));

  // No new exam is fetched, so the one given stays gradable after a submission. The durations 7
  // and 42 serve to tell the two attempts apart. The submission refused at the start left no
  // attempt, or there would be three.
  runTask(client.api->submitQuizExam(set.id, QuizAnswers(), 7));
  const QList<QuizAttempt> attempts = runTask(client.api->fetchQuizAttempts());
  ASSERT_EQ(attempts.size(), 2);
  EXPECT_EQ(attempts[0].durationSec, 7);
  EXPECT_EQ(attempts[1].durationSec, 42);
  EXPECT_EQ(attempts[1].score, first.points);
  EXPECT_EQ(attempts[0].setName, set.name);
  EXPECT_TRUE(attempts[0].created.endsWith(u'Z'));
  EXPECT_EQ(attempts[0].createdAt().timeSpec(), Qt::UTC);
}

TEST_F(QuizEndpointsTest, TheSubmissionBodyAndTheAnswersShapeFailures) {
  const qint64 setId = runTask(client.api->fetchQuizSets())[0].id;
  // Needed before the submission below, which would otherwise be refused with 422.
  runTask(client.api->fetchQuizExam(setId));
  QuizAnswers answers;
  answers.set(12, 3);
  answers.set(40, 1);
  // The second value for 12 replaces the first, so the body has "12":5 and no trace of 3. Neither
  // id has to belong to the exam, since such answers are ignored by the grading.
  answers.set(12, 5);
  client.server.clearRequests();
  runTask(client.api->submitQuizExam(setId, answers, 61));
  // Compared byte for byte, so the order of the keys and the ids written as strings are part of
  // what is checked.
  const QByteArray expected =
      QStringLiteral(R"({"nSetId":%1,"aAnswers":{"12":5,"40":1},"nDurationSec":61})")
          .arg(setId)
          .toUtf8();
  ASSERT_FALSE(client.server.requests().isEmpty());
  EXPECT_EQ(client.server.requests().last().body, expected);

  struct Case {
    const char* label;
    QString path;
    QByteArray body;
    const char* expected;
  };
  const QString sets = QStringLiteral("/api/v2/quiz/sets");
  const QString attempts = QStringLiteral("/api/v2/quiz/attempts");
  // Each expected text is only the start of what the helper returns. The last body would be a
  // valid empty list, so there the status alone makes the call fail.
  for (const Case& c : {Case{"no data", sets, R"({"items":[]})", "type"},
                        Case{"data not a list", sets, R"({"data":{}})", "type"},
                        Case{"a set without aConfig", sets,
                             R"({"data":[{"nId":1,"sCode":"c","sName":"n","sType":"t"}]})", "type"},
                        Case{"a body that is a list", attempts, R"([])", "type"},
                        Case{"server error", attempts, R"({"data":[]})", "status 500"}}) {
    SCOPED_TRACE(c.label);
    // Replaces the server's own answer for the next request to this path, which is the call made
    // right below.
    client.server.scriptNext(
        devserver::Method::Get, c.path,
        {.status = std::string(c.expected) == "status 500" ? 500 : 200, .body = c.body});
    const std::string got = failureOf([](ApiService* api, bool ofSets) -> QCoro::Task<void> {
      if (ofSets) {
        co_await api->fetchQuizSets();
      } else {
        co_await api->fetchQuizAttempts();
      }
    }(client.api.get(), c.path == sets));
    EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << got;
  }
}

}  // namespace
