#pragma once
// The quizzes' one state holder: the sets, their topics, a topic's practice questions, a set's
// exam and the user's attempts, each with its loading flag and the text of its last failure.
// Every quiz screen loads through it and rebuilds on its change notifications; what a load leaves
// stays for the screens opened later.
//
// Requests of one kind are not queued: the latest one started is the one that counts. An answer
// to an earlier request of that kind is dropped, and the kind stays loading until the latest one
// ends, so a slow answer for set A never lands under set B.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/quiz_records.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"

class ApiService;

ORVIK_LATEST_REQUEST_WINS(kQuizLoadSets, "QuizProvider::loadSets");
ORVIK_LATEST_REQUEST_WINS(kQuizLoadAttempts, "QuizProvider::loadAttempts");
ORVIK_LATEST_REQUEST_WINS(kQuizLoadTopics, "QuizProvider::loadTopics");
ORVIK_LATEST_REQUEST_WINS(kQuizLoadPracticeQuestions, "QuizProvider::loadPracticeQuestions");
ORVIK_LATEST_REQUEST_WINS(kQuizLoadExam, "QuizProvider::loadExam");

class QuizProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit QuizProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }

  const QList<QuizSet>& sets() const { return _sets; }
  bool setsLoading() const { return _setsSlot.loading; }
  const std::optional<QString>& setsError() const { return _setsSlot.error; }

  const QList<QuizTopic>& topics() const { return _topics; }
  bool topicsLoading() const { return _topicsSlot.loading; }
  const std::optional<QString>& topicsError() const { return _topicsSlot.error; }
  // The set whose topics `topics` holds: taken only when its request succeeded, so that after a
  // failure a new request for that set goes out.
  std::optional<qint64> topicsSetId() const { return _topicsSetId; }

  const QList<QuizQuestion>& practiceQuestions() const { return _practiceQuestions; }
  bool practiceLoading() const { return _practiceSlot.loading; }
  const std::optional<QString>& practiceError() const { return _practiceSlot.error; }
  // The topic of the latest practice request (none before the first).
  std::optional<qint64> practiceTopicId() const { return _practiceTopicId; }

  const std::optional<QuizExam>& exam() const { return _exam; }
  bool examLoading() const { return _examSlot.loading; }
  const std::optional<QString>& examError() const { return _examSlot.error; }
  // The set of the latest exam request (none before the first).
  std::optional<qint64> examSetId() const { return _examSetId; }

  const QList<QuizAttempt>& attempts() const { return _attempts; }
  bool attemptsLoading() const { return _attemptsSlot.loading; }
  const std::optional<QString>& attemptsError() const { return _attemptsSlot.error; }

  // The loads never fail: a failure sets the kind's error text. Sets, attempts and topics keep
  // their former lists then; the practice questions and the exam are cleared when a load starts.
  QCoro::Task<void> loadSets();
  QCoro::Task<void> loadAttempts();
  // Sends nothing and notifies nobody when that set's topics are already held.
  QCoro::Task<void> loadTopics(qint64 setId);
  QCoro::Task<void> loadPracticeQuestions(qint64 topicId);
  QCoro::Task<void> loadExam(qint64 setId);
  // The server's grading; a failure writes a debug line and passes on. Changes nothing here.
  QCoro::Task<QuizResult> submitExam(QuizAnswers answers, qint64 durationSec, qint64 setId);
  // Back to the start state at sign-out: the next user never sees this one's attempts, and a load
  // still on its way is dropped when it answers.
  void clear();

 private:
  struct Slot {
    explicit Slot(const LatestRequestLoad& load) : requests(load) {}
    bool loading = false;
    std::optional<QString> error;
    LatestRequest requests;
  };

  // Runs one load of `slot`'s kind: `fetch` makes the request, `apply` takes its answer. Only the
  // latest request of the kind writes its answer, error and the end of loading.
  template <class Fetch, class Apply>
  QCoro::Task<void> run(Slot& slot, Fetch fetch, Apply apply);

  ApiService* _api;
  QList<QuizSet> _sets;
  Slot _setsSlot{kQuizLoadSets};
  QList<QuizTopic> _topics;
  Slot _topicsSlot{kQuizLoadTopics};
  std::optional<qint64> _topicsSetId;
  QList<QuizQuestion> _practiceQuestions;
  Slot _practiceSlot{kQuizLoadPracticeQuestions};
  std::optional<qint64> _practiceTopicId;
  std::optional<QuizExam> _exam;
  Slot _examSlot{kQuizLoadExam};
  std::optional<qint64> _examSetId;
  QList<QuizAttempt> _attempts;
  Slot _attemptsSlot{kQuizLoadAttempts};
};
