/*
 * Builds the list of quiz pictures for a renderer: an entry names a picture and its location and
 * may add an account, an argument for the page and a step that brings the page into the wanted
 * state. A step drives the live page through its accessors and its buttons, polls with deadlines
 * because data arrives asynchronously, and returns false when the state was not reached. Steps
 * that need server data take the services from the registry and run their coroutines to the end
 * before going on. The helpers at the top wait for a loaded exam and hand one in, which the result
 * and review pictures share.
 */
#include "screens/quiz/quiz_render_entries.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QPushButton>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "navigation/app_navigator.h"
#include "providers/quiz_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/quiz/quiz_exam_screen.h"
#include "screens/quiz/quiz_practice_screen.h"
#include "screens/quiz/quiz_routes.h"
#include "screens/quiz/quiz_sets_screen.h"
#include "services/api/api_service.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/quiz/quiz_views.h"

namespace {

using render_steps::wait;

// The right option of every question of `setId`, from the practice of its topics.
QCoro::Task<void> rightAnswers(ApiService* api, qint64 setId,
                               std::shared_ptr<QHash<qint64, qint64>> out) {
  // The map is shared with the caller, so the coroutine's frame holds its own reference to it
  // across every co_await. Insert replaces an earlier value: a question with two correct options
  // keeps the later one, and a question with none gets no entry.
  const QList<QuizTopic> topics = co_await api->fetchQuizTopics(setId);
  for (const QuizTopic& topic : topics) {
    const QList<QuizQuestion> questions = co_await api->fetchQuizTopicQuestions(topic.id);
    for (const QuizQuestion& question : questions) {
      for (const QuizOption& option : question.options) {
        if (option.isCorrect()) out->insert(question.id, option.id);
      }
    }
  }
}

// Null stands for two cases, a page of another type and an exam that did not load within eight
// seconds. Callers treat both as a failed picture.
QuizExamScreen* examOf(QWidget* page) {
  auto* exam = qobject_cast<QuizExamScreen*>(page);
  if (!exam) return nullptr;
  QDeadlineTimer deadline(8000);
  while (exam->state() != QLatin1String("exam") && !deadline.hasExpired()) wait(50);
  // The loop also ends when the deadline passes, so the state is asked once more before the screen
  // is handed out.
  return exam->state() == QLatin1String("exam") ? exam : nullptr;
}

// The exam answered (all right, or only the first question), handed in, the result on top.
bool submitExam(QWidget* page, bool allRight) {
  // Waits for the loaded exam first, since the provider's exam read below is the one this page
  // asked for.
  QuizExamScreen* screen = examOf(page);
  auto* api = AppProviderRegistry::lookup<ApiService>();
  auto* quiz = AppProviderRegistry::lookup<QuizProvider>();
  if (!screen || !api || !quiz || !quiz->exam()) return false;
  auto right = std::make_shared<QHash<qint64, qint64>>();
  // Set 1 is the set in the exam location used by the entries, so the answers gathered here belong
  // to the questions on the page.
  if (!render_steps::awaitTask(rightAnswers(api, 1, right), "quizRenderEntries.answers"))
    return false;
  const QList<QuizQuestion> questions = quiz->exam()->questions;
  for (int i = 0; i < questions.size(); ++i) {
    const QuizQuestion& q = questions[i];
    // With allRight false the loop ends after index 0: of ten questions, one is answered and nine
    // stay open.
    if (!allRight && i > 0) break;
    // A question for which no correct option was found yields 0 here, the hash's default value.
    screen->choose(q.id, right->value(q.id));
  }
  // Goes to the last page, where the hand-in button is looked for: ten questions lead to page
  // index 9.
  screen->goToPage(static_cast<int>(questions.size()) - 1);
  wait(100);
  if (!render_steps::clickButton(page, QStringLiteral("Odeslat test"))) return false;
  wait(300);
  // The confirming button is searched from the window, not from the page, because the confirmation
  // is laid over the page and need not be one of its children.
  if (!render_steps::clickButton(page->window(), QStringLiteral("Odeslat"))) return false;
  QDeadlineTimer deadline(8000);
  // The result has arrived when another page is on top of the navigator. Until then the hand-in
  // may still be waiting for the server, so this polls instead of trusting one fixed pause.
  AppNavigator* navigator = appNavigatorKey();
  while (navigator && navigator->topPage() == page && !deadline.hasExpired()) wait(50);
  wait(300);
  // Running into the deadline leaves the exam on top and gives false, as does a navigator that
  // does not exist.
  return navigator && navigator->topPage() != page;
}

}  // namespace

QList<RenderEntry> quizRenderEntries() {
  using namespace render_steps;
  // The exam and topics routes read the set's name from a map under the key "setName", so the
  // argument has to be exactly this type and key.
  const auto setExtra = [] {
    return std::any(QVariantMap{{QStringLiteral("setName"), QStringLiteral("Zdravověda")}});
  };
  const QString exam = QStringLiteral("/home/quiz/1/exam");
  return {
      RenderEntry{QStringLiteral("quiz"), QStringLiteral("/home/quiz")},
      RenderEntry{QStringLiteral("quiz-history"),
                  QStringLiteral("/home/quiz"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    // The renderer's fresh server has no attempts: one exam is handed in first.
                    auto* api = AppProviderRegistry::lookup<ApiService>();
                    auto* quiz = AppProviderRegistry::lookup<QuizProvider>();
                    if (!api || !quiz) return false;
                    // The service comes in as a parameter and not as a capture: a coroutine's
                    // frame keeps its parameters, while captures live in the lambda object, which
                    // may be gone when the coroutine resumes.
                    const auto handIn = [](ApiService* api) -> QCoro::Task<void> {
                      const QuizExam given = co_await api->fetchQuizExam(1);
                      QuizAnswers answers;
                      // Picks the first option of every question. For a question without options,
                      // value(0) gives a default-constructed option instead of reading past the
                      // end.
                      for (const QuizQuestion& question : given.questions)
                        answers.set(question.id, question.options.value(0).id);
                      co_await api->submitQuizExam(1, answers, 312);
                    };
                    if (!render_steps::awaitTask(handIn(api), "quizRenderEntries.handIn"))
                      return false;
                    // The attempts are loaded again after the hand-in, because the provider's list
                    // may date from before it and the history tab shows that list.
                    if (!render_steps::awaitTask(quiz->loadAttempts(),
                                                 "quizRenderEntries.attempts"))
                      return false;
                    if (!chooseTab(page, QStringLiteral("Historie"))) return false;
                    wait(200);
                    return true;
                  }},
      RenderEntry{QStringLiteral("quiz-sets-error"),
                  QStringLiteral("/home/quiz"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    // A server that cannot be reached: the sets' error view.
                    auto* api = AppProviderRegistry::lookup<ApiService>();
                    auto* quiz = AppProviderRegistry::lookup<QuizProvider>();
                    if (!api || !quiz) return false;
                    // The address is kept because the change applies to the shared service; left
                    // in place it would make the requests of later pictures fail as well.
                    const QString server = api->baseUrl();
                    api->changeServer(QStringLiteral("http://127.0.0.1:9"));
                    // The outcome of the wait is not looked at, since a failed load is what this
                    // picture needs. The provider's error is checked at the end instead.
                    render_steps::awaitTask(quiz->loadSets(), "quizRenderEntries.failedSets");
                    api->changeServer(server);
                    wait(100);
                    return quiz->setsError().has_value() && page->isVisible();
                  },
                  RenderCoverage::narrow},
      RenderEntry{QStringLiteral("quiz-topics"), QStringLiteral("/home/quiz/1/topics"),
                  RenderAccount::leader, setExtra},
      RenderEntry{QStringLiteral("quiz-practice"), QStringLiteral("/home/quiz/1/topics/11"),
                  RenderAccount::leader, [] { return std::any(QStringLiteral("První pomoc")); }},
      RenderEntry{QStringLiteral("quiz-practice-answered"),
                  QStringLiteral("/home/quiz/1/topics/11"), RenderAccount::leader,
                  [] { return std::any(QStringLiteral("První pomoc")); },
                  [](QWidget* page) {
                    auto* screen = qobject_cast<QuizPracticeScreen*>(page);
                    if (!screen) return false;
                    QDeadlineTimer deadline(8000);
                    while (screen->optionTiles().isEmpty() && !deadline.hasExpired()) wait(50);
                    // A wrong choice: the chosen tile red, the right one green, the explanation.
                    const QList<QuizOptionTile*> tiles = screen->optionTiles();
                    // The second tile is the one clicked, so fewer than two tiles cannot give this
                    // picture.
                    if (tiles.size() < 2) return false;
                    clickText(page, tiles[1]->text());
                    wait(200);
                    return screen->answered();
                  },
                  RenderCoverage::narrow},
      RenderEntry{QStringLiteral("quiz-practice-complete"),
                  QStringLiteral("/home/quiz/1/topics/11"), RenderAccount::leader,
                  [] { return std::any(QStringLiteral("První pomoc")); },
                  [](QWidget* page) {
                    auto* screen = qobject_cast<QuizPracticeScreen*>(page);
                    if (!screen) return false;
                    // Answers question after question until the summary lies over the page. Twenty
                    // rounds bound the loop, so a practice that never ends gives false instead of
                    // hanging the renderer.
                    for (int step = 0; step < 20 && !ModalOverlay::topmost(page); ++step) {
                      QDeadlineTimer deadline(5000);
                      while (screen->optionTiles().isEmpty() && !deadline.hasExpired()) wait(50);
                      if (screen->optionTiles().isEmpty()) return false;
                      clickText(page, screen->optionTiles()[0]->text());
                      // Each wait is for what the click leads to, so twenty questions do not
                      // cost twenty fixed pauses on every picture.
                      QDeadlineTimer answered(5000);
                      while (!screen->nextButton()->isVisible() && !answered.hasExpired()) wait(20);
                      if (!screen->nextButton()->isVisible()) return false;
                      // Read before the click, as the wait below recognises the next question by
                      // the index having changed.
                      const int index = screen->currentIndex();
                      screen->nextButton()->click();
                      QDeadlineTimer moved(5000);
                      // Two things can follow the click: another question, which changes the
                      // index, or the summary after the last one, which leaves an overlay on top.
                      // Either ends the wait.
                      while (!ModalOverlay::topmost(page) && screen->currentIndex() == index &&
                             !moved.hasExpired())
                        wait(20);
                    }
                    return ModalOverlay::topmost(page) != nullptr;
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("quiz-exam"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) {
                    QuizExamScreen* screen = examOf(page);
                    if (!screen || screen->optionTiles().isEmpty()) return false;
                    // One option chosen on the first page (the tiles of the other pages are
                    // hidden).
                    for (QuizOptionTile* tile : screen->optionTiles()) {
                      // Hidden tiles belong to other pages of the exam, so the first visible one
                      // is clicked and the loop returns at once.
                      if (!tile->isVisible()) continue;
                      if (!clickText(page, tile->text())) return false;
                      wait(200);
                      return true;
                    }
                    return false;
                  }},
      RenderEntry{QStringLiteral("quiz-exam-confirm"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) {
                    QuizExamScreen* screen = examOf(page);
                    if (!screen) return false;
                    // Moves forward one page at a time, reading the current index afresh for every
                    // step, so that the last page and its hand-in button are reached. Nothing is
                    // answered on the way.
                    for (int i = 0; i < 20; ++i) screen->goToPage(screen->currentIndex() + 1);
                    wait(100);
                    if (!clickButton(page, QStringLiteral("Odeslat test"))) return false;
                    wait(300);
                    return ModalOverlay::topmost(page) != nullptr;
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("quiz-exam-time-up"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) {
                    QuizExamScreen* screen = examOf(page);
                    if (!screen) return false;
                    // The stand-in's limit is minutes long: the time-up as its last tick brings it.
                    screen->runOutOfTime();
                    wait(300);
                    return ModalOverlay::topmost(page) != nullptr;
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("quiz-result-passed"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) { return submitExam(page, true); }},
      RenderEntry{QStringLiteral("quiz-result-failed"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) { return submitExam(page, false); }, RenderCoverage::narrow},
      RenderEntry{QStringLiteral("quiz-review"), exam, RenderAccount::leader, setExtra,
                  [](QWidget* page) {
                    // The review opens from the result page, so an exam has to be handed in first.
                    // With one question answered the review holds both answered and open questions
                    // when the exam has more than one.
                    if (!submitExam(page, false)) return false;
                    AppNavigator* navigator = appNavigatorKey();
                    // The page given to this step is still the exam beneath; the button is on the
                    // result, which is now the navigator's top page.
                    if (!navigator || !clickButton(navigator->topPage(),
                                                   QStringLiteral("Projít otázky s řešením")))
                      return false;
                    wait(400);
                    return true;
                  }},
  };
}
