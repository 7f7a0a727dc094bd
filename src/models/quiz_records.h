#pragma once
// The quiz records the server sends: sets with their exam settings, topics, questions with their
// options, an exam, its grading and the user's past attempts.
//
// The readers are strict: a required member that is missing, null or of another kind fails with
// RecordTypeError, so one bad row fails the whole list and the screen shows its error view. An
// integer that does not fit 64 bits is of another kind as well. Lists keep the server's order.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "models/record_fields.h"
#include "utils/json.h"

struct QuizConfig {
  qint64 examQuestionCount = 0;
  qint64 timeLimitSec = 0;
  double passRatio = 0;

  static QuizConfig fromJson(const Json& json);
};

struct QuizSet {
  qint64 id = 0;
  QString code;
  QString name;
  QString type;
  std::optional<QString> groupTag;
  QuizConfig config;

  static QuizSet fromJson(const Json& json);
};

struct QuizTopic {
  qint64 id = 0;
  QString name;
  qint64 questionCount = 0;

  static QuizTopic fromJson(const Json& json);
};

struct QuizOption {
  qint64 id = 0;
  // Any JSON value in its text form (7 reads "7"); none when absent or null.
  std::optional<QString> text;
  std::optional<QString> imageUrl;
  // Only practice questions carry it; none counts as not correct.
  std::optional<bool> correct;

  static QuizOption fromJson(const Json& json);
  bool isCorrect() const { return correct.value_or(false); }
};

struct QuizQuestion {
  qint64 id = 0;
  qint64 points = 0;
  QString text;
  std::optional<QString> explanation;
  // "video" selects the video view; anything else, or none, the picture view.
  std::optional<QString> mediaType;
  std::optional<QString> mediaUrl;
  QList<QuizOption> options;

  static QuizQuestion fromJson(const Json& json);
};

struct QuizExam {
  QList<QuizQuestion> questions;
  qint64 maxScore = 0;
  qint64 passScore = 0;
  qint64 timeLimitSec = 0;

  static QuizExam fromJson(const Json& json);
};

struct QuizResultItem {
  qint64 questionId = 0;
  // None: the question was not answered.
  std::optional<qint64> chosenOptionId;
  qint64 correctOptionId = 0;
  bool correct = false;

  static QuizResultItem fromJson(const Json& json);
};

struct QuizResult {
  qint64 attemptId = 0;
  qint64 score = 0;
  qint64 maxScore = 0;
  qint64 passScore = 0;
  bool passed = false;
  QList<QuizResultItem> results;

  static QuizResult fromJson(const Json& json);
};

struct QuizAttempt {
  qint64 id = 0;
  qint64 setId = 0;
  QString setName;
  QString mode;
  qint64 score = 0;
  qint64 maxScore = 0;
  bool passed = false;
  std::optional<qint64> durationSec;
  // The server's ISO-8601 text as it came.
  QString created;

  static QuizAttempt fromJson(const Json& json);
  // `created` as a time: one with a zone designator is that instant, one without is local time;
  // invalid when it does not read. Callers show it in local time.
  QDateTime createdAt() const;
};

// An exam's answers: question id to chosen option id, in the order the questions were first
// answered. Choosing again for a question keeps its place.
class QuizAnswers {
 public:
  void set(qint64 questionId, qint64 optionId);
  std::optional<qint64> value(qint64 questionId) const;
  int size() const { return static_cast<int>(_entries.size()); }
  const std::vector<std::pair<qint64, qint64>>& entries() const { return _entries; }
  // {"<question id>": option id, ...} in that order.
  Json toJson() const;

 private:
  std::vector<std::pair<qint64, qint64>> _entries;
};

// "5.7.2025  09:05": day, month and year plain, two blanks, hour and minute of two digits, in
// local time.
QString quizAttemptDateText(const QDateTime& time);
