/*
 * Runs the quiz loads through one shared coroutine, which raises a kind's loading flag, awaits the
 * request, and stores the answer or error text only while that request still counts. Each load
 * hands it a slot, a fetch and an apply step. Exam submission bypasses the slots and hands its
 * result straight to the caller.
 */
#include "providers/quiz_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"

template <class Fetch, class Apply>
QCoro::Task<void> QuizProvider::run(Slot& slot, Fetch fetch, Apply apply) {
  QPointer<QuizProvider> self(this);
  const LatestRequest::Ticket mine = slot.requests.start();
  slot.loading = true;
  slot.error.reset();
  notifyListeners();
  std::exception_ptr failure;
  try {
    auto answer = co_await fetch();
    // The holder may be gone after the wait, and `slot` lives inside it, so `self` is tested
    // first. If set 5 is requested while set 3 is still loading, the answer for 3 ends here and
    // leaves the flag to 5's request.
    if (!self || !slot.requests.isLatest(mine)) co_return;
    apply(std::move(answer));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // Needed for the failure path, which skips the check inside the try: a superseded request must
  // not write its error either.
  if (!self || !slot.requests.isLatest(mine)) co_return;
  slot.loading = false;
  if (failure) {
    // Whatever making the text throws passes on once the kind has stopped loading.
    try {
      slot.error = describeError(failure);
    } catch (...) {
      notifyListeners();
      throw;
    }
  }
  notifyListeners();
}

QCoro::Task<void> QuizProvider::loadSets() {
  ApiService* api = _api;
  auto fetch = [api] { return api->fetchQuizSets(); };
  auto apply = [this](QList<QuizSet> sets) { _sets = std::move(sets); };
  co_await run(_setsSlot, fetch, apply);
}

QCoro::Task<void> QuizProvider::loadAttempts() {
  ApiService* api = _api;
  auto fetch = [api] { return api->fetchQuizAttempts(); };
  auto apply = [this](QList<QuizAttempt> attempts) { _attempts = std::move(attempts); };
  co_await run(_attemptsSlot, fetch, apply);
}

// An empty list does not count as held, so a set without topics is asked for again each time. With
// set 3 held and 5 on its way, asking for 3 sends a request that supersedes 5's.
QCoro::Task<void> QuizProvider::loadTopics(qint64 setId) {
  // Held already, and no other set's request is on its way that would replace them.
  if (_topicsSetId == setId && !_topics.isEmpty() && !_topicsSlot.loading) co_return;
  ApiService* api = _api;
  auto fetch = [api, setId] { return api->fetchQuizTopics(setId); };
  auto apply = [this, setId](QList<QuizTopic> topics) {
    _topics = std::move(topics);
    _topicsSetId = setId;
  };
  co_await run(_topicsSlot, fetch, apply);
}

QCoro::Task<void> QuizProvider::loadPracticeQuestions(qint64 topicId) {
  // Emptied before `run` gives its first notice, so listeners never see the former topic's
  // questions under the new id.
  _practiceQuestions.clear();
  _practiceTopicId = topicId;
  ApiService* api = _api;
  auto fetch = [api, topicId] { return api->fetchQuizTopicQuestions(topicId); };
  auto apply = [this](QList<QuizQuestion> questions) { _practiceQuestions = std::move(questions); };
  co_await run(_practiceSlot, fetch, apply);
}

QCoro::Task<void> QuizProvider::loadExam(qint64 setId) {
  _exam.reset();
  _examSetId = setId;
  ApiService* api = _api;
  auto fetch = [api, setId] { return api->fetchQuizExam(setId); };
  auto apply = [this](QuizExam exam) { _exam = std::move(exam); };
  co_await run(_examSlot, fetch, apply);
}

QCoro::Task<QuizResult> QuizProvider::submitExam(QuizAnswers answers, qint64 durationSec,
                                                 qint64 setId) {
  try {
    QuizResult result = co_await _api->submitQuizExam(setId, std::move(answers), durationSec);
    co_return result;
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("[Quiz] submitExam error: ") + describeError(error));
    throw;
  }
}

// A superseded `run` returns without touching its slot, so the loading flags must be lowered here
// or they would stay set.
void QuizProvider::clear() {
  for (Slot* slot : {&_setsSlot, &_topicsSlot, &_practiceSlot, &_examSlot, &_attemptsSlot}) {
    slot->requests.supersedeAll();
    slot->loading = false;
    slot->error.reset();
  }
  _sets.clear();
  _topics.clear();
  _topicsSetId.reset();
  _practiceQuestions.clear();
  _practiceTopicId.reset();
  _exam.reset();
  _examSetId.reset();
  _attempts.clear();
  notifyListeners();
}
