/*
 * Builds the quiz records from JSON, keeps the answers of an exam and formats an attempt's date.
 * Each reader first checks that it got an object, then fills a local record key by key, so an
 * exception leaves no half-read record behind. Nested records are read by their own readers, from
 * the exam down to the options of a question. The helpers in quiz_read add the boolean, member and
 * list checks to those of record_json.
 */
#include "models/quiz_records.h"

#include <QTimeZone>

namespace quiz_read {

using namespace record_json;

// Absent and null both arrive here as a null pointer and fail like a wrong kind. The numbers 0 and
// 1 are refused too.
bool requiredBool(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_boolean()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a boolean.");
  }
  return value->get<bool>();
}

// Absent or null gives none, but a value of another kind still throws instead of passing as none.
std::optional<bool> optionalBool(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a boolean or null.");
  }
  return value->get<bool>();
}

// The reference points into the given object, so it must not outlive that object.
const Json& requiredMember(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr)
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" is missing.");
  return *value;
}

// Record needs a static fromJson. An empty list is accepted, while the first bad element throws
// and drops the elements already read.
template <class Record>
QList<Record> requiredList(const Json& object, const char* key, const char* record) {
  const Json& list = requiredMember(object, key, record);
  if (!list.is_array()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a list.");
  }
  QList<Record> out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const Json& element : list) {
    // Checked before the element's own reader so that the message names the list, as in: quiz exam
    // "aQuestions" element must be an object, found a number.
    requireObject(element, std::string(record) + " \"" + key + "\" element");
    out.append(Record::fromJson(element));
  }
  return out;
}

}  // namespace quiz_read

QuizConfig QuizConfig::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz config");
  QuizConfig config;
  config.examQuestionCount =
      record_json::requiredNumberAsInt(json, "examQuestionCount", "quiz config");
  config.timeLimitSec = record_json::requiredNumberAsInt(json, "timeLimitSec", "quiz config");
  config.passRatio = record_json::requiredNumberAsDouble(json, "passRatio", "quiz config");
  return config;
}

QuizSet QuizSet::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz set");
  QuizSet set;
  set.id = record_json::requiredNumberAsInt(json, "nId", "quiz set");
  set.code = record_json::requiredString(json, "sCode", "quiz set");
  set.name = record_json::requiredString(json, "sName", "quiz set");
  set.type = record_json::requiredString(json, "sType", "quiz set");
  set.groupTag = record_json::optionalString(json, "sGroupTag", "quiz set");
  // A missing "aConfig" is reported for the quiz set, one of a wrong kind by the config's own
  // reader.
  set.config = QuizConfig::fromJson(quiz_read::requiredMember(json, "aConfig", "quiz set"));
  return set;
}

QuizTopic QuizTopic::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz topic");
  QuizTopic topic;
  topic.id = record_json::requiredNumberAsInt(json, "nId", "quiz topic");
  topic.name = record_json::requiredString(json, "sName", "quiz topic");
  topic.questionCount = record_json::requiredNumberAsInt(json, "nQuestions", "quiz topic");
  return topic;
}

QuizOption QuizOption::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz option");
  QuizOption option;
  option.id = record_json::requiredNumberAsInt(json, "nId", "quiz option");
  // member() hides null, so a null text stays none and does not become the word "null".
  if (const Json* text = record_json::member(json, "sText"))
    option.text = record_json::textForm(*text);
  option.imageUrl = record_json::optionalString(json, "sImageUrl", "quiz option");
  option.correct = quiz_read::optionalBool(json, "bCorrect", "quiz option");
  return option;
}

QuizQuestion QuizQuestion::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz question");
  QuizQuestion question;
  question.id = record_json::requiredNumberAsInt(json, "nId", "quiz question");
  question.points = record_json::requiredNumberAsInt(json, "nPoints", "quiz question");
  question.text = record_json::requiredString(json, "sText", "quiz question");
  question.explanation = record_json::optionalString(json, "sExplanation", "quiz question");
  question.mediaType = record_json::optionalString(json, "sMediaType", "quiz question");
  question.mediaUrl = record_json::optionalString(json, "sMediaUrl", "quiz question");
  question.options = quiz_read::requiredList<QuizOption>(json, "aOptions", "quiz question");
  return question;
}

QuizExam QuizExam::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz exam");
  QuizExam exam;
  exam.questions = quiz_read::requiredList<QuizQuestion>(json, "aQuestions", "quiz exam");
  exam.maxScore = record_json::requiredNumberAsInt(json, "nMaxScore", "quiz exam");
  exam.passScore = record_json::requiredNumberAsInt(json, "nPassScore", "quiz exam");
  exam.timeLimitSec = record_json::requiredNumberAsInt(json, "nTimeLimitSec", "quiz exam");
  return exam;
}

QuizResultItem QuizResultItem::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz result item");
  QuizResultItem item;
  item.questionId = record_json::requiredNumberAsInt(json, "nQuestionId", "quiz result item");
  // The chosen option may be none, yet the correct option stays required even for an unanswered
  // question.
  item.chosenOptionId =
      record_json::optionalNumberAsInt(json, "nChosenOptionId", "quiz result item");
  item.correctOptionId =
      record_json::requiredNumberAsInt(json, "nCorrectOptionId", "quiz result item");
  // Taken as sent, not worked out by comparing the two option ids.
  item.correct = quiz_read::requiredBool(json, "bCorrect", "quiz result item");
  return item;
}

QuizResult QuizResult::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz result");
  QuizResult result;
  result.attemptId = record_json::requiredNumberAsInt(json, "nAttemptId", "quiz result");
  result.score = record_json::requiredNumberAsInt(json, "nScore", "quiz result");
  result.maxScore = record_json::requiredNumberAsInt(json, "nMaxScore", "quiz result");
  result.passScore = record_json::requiredNumberAsInt(json, "nPassScore", "quiz result");
  // The verdict is the server's value; it is not checked against the score and the pass score.
  result.passed = quiz_read::requiredBool(json, "bPassed", "quiz result");
  result.results = quiz_read::requiredList<QuizResultItem>(json, "aResults", "quiz result");
  return result;
}

QuizAttempt QuizAttempt::fromJson(const Json& json) {
  record_json::requireObject(json, "quiz attempt");
  QuizAttempt attempt;
  attempt.id = record_json::requiredNumberAsInt(json, "nId", "quiz attempt");
  attempt.setId = record_json::requiredNumberAsInt(json, "nSetId", "quiz attempt");
  attempt.setName = record_json::requiredString(json, "sSetName", "quiz attempt");
  attempt.mode = record_json::requiredString(json, "sMode", "quiz attempt");
  attempt.score = record_json::requiredNumberAsInt(json, "nScore", "quiz attempt");
  attempt.maxScore = record_json::requiredNumberAsInt(json, "nMaxScore", "quiz attempt");
  attempt.passed = quiz_read::requiredBool(json, "bPassed", "quiz attempt");
  attempt.durationSec = record_json::optionalNumberAsInt(json, "nDurationSec", "quiz attempt");
  // Kept as text, so a date that does not parse does not fail the record. It shows up later as an
  // invalid time from createdAt().
  attempt.created = record_json::requiredString(json, "dCreated", "quiz attempt");
  return attempt;
}

// The second format is tried when the first reads nothing. If both fail, the result is an invalid
// time, for which quizAttemptDateText() gives an empty text.
QDateTime QuizAttempt::createdAt() const {
  QDateTime time = QDateTime::fromString(created, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(created, Qt::ISODate);
  return time;
}

// Replaces in place or appends, so a question id occurs at most once. set(5, 1), set(7, 2), set(5,
// 3) leaves (5, 3), (7, 2).
void QuizAnswers::set(qint64 questionId, qint64 optionId) {
  for (auto& entry : _entries) {
    if (entry.first == questionId) {
      entry.second = optionId;
      return;
    }
  }
  _entries.emplace_back(questionId, optionId);
}

std::optional<qint64> QuizAnswers::value(qint64 questionId) const {
  for (const auto& entry : _entries) {
    if (entry.first == questionId) return entry.second;
  }
  return std::nullopt;
}

// JSON keys are texts, so the question id is written in decimal: question 5 with option 3 becomes
// "5": 3. As ids are unique in the entries, no answer overwrites another here.
Json QuizAnswers::toJson() const {
  Json object = Json::object();
  for (const auto& [question, option] : _entries) {
    object[std::to_string(question)] = static_cast<std::int64_t>(option);
  }
  return object;
}

QString quizAttemptDateText(const QDateTime& time) {
  if (!time.isValid()) return {};
  // Converted before date and clock are split, because the day can change: 23:30 UTC on the 5th is
  // 01:30 on the 6th at two hours east.
  const QDateTime local = time.toLocalTime();
  const QDate date = local.date();
  const QTime clock = local.time();
  return QStringLiteral("%1.%2.%3  %4:%5")
      .arg(date.day())
      .arg(date.month())
      .arg(date.year())
      .arg(clock.hour(), 2, 10, QChar(u'0'))
      .arg(clock.minute(), 2, 10, QChar(u'0'));
}
