// Quiz endpoints of ApiService: sets, topics, a topic's practice questions, a set's exam, its
// grading and the user's attempts. Every answer is read from "data"; a missing "data", a body that
// is not an object and a row that does not read fail with RecordTypeError, and every request
// failure passes on.

#include "models/quiz_records.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace quiz_endpoints {

// The numeric id fills %1 and the suffix %2, so set 7 with "exam" gives "/api/v2/quiz/set/7/exam".
// The suffix goes in unencoded, so it has to be a plain path word such as the literals passed
// below.
QString quizSetPath(qint64 setId, const char* suffix) {
  return QStringLiteral("/api/v2/quiz/set/%1/%2").arg(setId).arg(QLatin1String(suffix));
}

// Reads "data" as a list of Record; `what` names the answer for both steps, finding "data" and
// reading the rows.
template <class Record>
QList<Record> quizDataList(const http::HttpResponse& response, const char* what) {
  return readRecordList<Record>(dataMember(response, what), what);
}

}  // namespace quiz_endpoints

using quiz_endpoints::quizDataList;
using quiz_endpoints::quizSetPath;

QCoro::Task<QList<QuizSet>> ApiService::fetchQuizSets() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/quiz/sets")));
  co_return quizDataList<QuizSet>(response, "quiz sets");
}

// The set id goes into the path, so an unknown set is for the server to refuse; nothing is checked
// here.
QCoro::Task<QList<QuizTopic>> ApiService::fetchQuizTopics(qint64 setId) {
  const QString path = quizSetPath(setId, "topics");
  ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] GET ") + path);
  const http::HttpResponse response = co_await send(request("GET", path));
  co_return quizDataList<QuizTopic>(response, "quiz topics");
}

QCoro::Task<QList<QuizQuestion>> ApiService::fetchQuizTopicQuestions(qint64 topicId) {
  const QString path = QStringLiteral("/api/v2/quiz/topic/%1").arg(topicId);
  ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] GET ") + path);
  const http::HttpResponse response = co_await send(request("GET", path));
  // Logged before the rows are read, so an answer that then fails to read has already been handed
  // to the debug log. _shortDebugData keeps a long body to its first 4,000 characters.
  ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] topic/%1 raw: ").arg(topicId) +
                  _shortDebugData(response.data));
  co_return quizDataList<QuizQuestion>(response, "quiz topic questions");
}

// An exam is one object, so "data" goes straight to QuizExam::fromJson instead of through
// quizDataList.
QCoro::Task<QuizExam> ApiService::fetchQuizExam(qint64 setId) {
  const QString path = quizSetPath(setId, "exam");
  ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] GET ") + path);
  const http::HttpResponse response = co_await send(request("GET", path));
  co_return QuizExam::fromJson(dataMember(response, "quiz exam"));
}

// Unlike the exam's own path, this one is the same for every set: the set is named by "nSetId" in
// the body. The log line carries just the number of answers, not the answers themselves.
QCoro::Task<QuizResult> ApiService::submitQuizExam(qint64 setId, QuizAnswers answers,
                                                   qint64 durationSec) {
  const QString path = QStringLiteral("/api/v2/quiz/exam/submit");
  ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] POST %1 setId=%2 answers=%3")
                      .arg(path)
                      .arg(setId)
                      .arg(answers.size()));
  Json body = Json::object();
  // qint64 and std::int64_t have the same width but can be different types (long long against long
  // on 64-bit Linux); the casts change no value.
  body["nSetId"] = static_cast<std::int64_t>(setId);
  body["aAnswers"] = answers.toJson();
  body["nDurationSec"] = static_cast<std::int64_t>(durationSec);
  const http::HttpResponse response = co_await send(jsonRequest("POST", path, std::move(body)));
  co_return QuizResult::fromJson(dataMember(response, "quiz result"));
}

// Takes no user id: whose attempts come back is decided by the session the request is sent under.
QCoro::Task<QList<QuizAttempt>> ApiService::fetchQuizAttempts() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/quiz/attempts")));
  co_return quizDataList<QuizAttempt>(response, "quiz attempts");
}
