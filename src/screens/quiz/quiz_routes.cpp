/*
 * Maps the quiz locations to their screens, nested so that topics and exam lie below the quiz page
 * and practice lies below the topics. A builder takes its ids from the path and the display name
 * from the extra argument of the navigation, which may be absent. When a registry exists it
 * creates the real screen with services from there, otherwise a placeholder that shows the same
 * arguments.
 */
#include "screens/quiz/quiz_routes.h"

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
#include "screens/quiz/quiz_sets_screen.h"
#include "services/api/api_service.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/quiz/quiz_views.h"

namespace {

// A location opened without an extra argument, or with one of another type, gives an empty name
// and the screen opens all the same.
QString quizSetNameOf(const RouteState& state) {
  if (const auto* map = state.extraAs<QVariantMap>())
    return map->value(QStringLiteral("setName")).toString();
  return {};
}

// Without the registry (the route table's own tests) a stand-in names the screen and what it
// would have been given.
QWidget* quizPlaceholder(const char* name, PlaceholderScreen::Arguments args = {}) {
  return new PlaceholderScreen(QString::fromLatin1(name), std::move(args));
}

// The parameter goes through its integer form, so a placeholder shows the number the real screen
// would receive, not the raw text of the path.
QString quizIntText(const RouteState& state, const QString& name) {
  return QString::number(state.intParam(name));
}

}  // namespace

QList<AppRoute> quizRoutes() {
  // The child routes are built before their parent because a route takes its children by value at
  // construction.
  const auto topics = AppRoute{
      QStringLiteral(":setId/topics"),
      [](const RouteState& state) -> QWidget* {
        // This check has to precede fromRegistry, which throws when there is no registry.
        if (!AppProviderRegistry::instance()) {
          return quizPlaceholder(
              "QuizTopicsScreen",
              {{QStringLiteral("setId"), quizIntText(state, QStringLiteral("setId"))},
               {QStringLiteral("setName"), quizSetNameOf(state)}});
        }
        return new QuizTopicsScreen(QuizSetsScreen::Services::fromRegistry(),
                                    state.intParam(QStringLiteral("setId")), quizSetNameOf(state));
      },
      {AppRoute{QStringLiteral(":topicId"), [](const RouteState& state) -> QWidget* {
                  // The extra argument here is a plain string with the topic's name, unlike the
                  // map with "setName" that the topics and exam routes take. The topics screen
                  // pushes exactly this type; any other would leave the title empty.
                  const auto* name = state.extraAs<QString>();
                  if (!AppProviderRegistry::instance()) {
                    return quizPlaceholder(
                        "QuizPracticeScreen",
                        {{QStringLiteral("topicId"), quizIntText(state, QStringLiteral("topicId"))},
                         {QStringLiteral("topicName"), name ? *name : QString()}});
                  }
                  return new QuizPracticeScreen(QuizSetsScreen::Services::fromRegistry(),
                                                state.intParam(QStringLiteral("topicId")),
                                                name ? *name : QString());
                }}}};
  const auto exam = AppRoute{
      QStringLiteral(":setId/exam"), [](const RouteState& state) -> QWidget* {
        if (!AppProviderRegistry::instance()) {
          return quizPlaceholder(
              "QuizExamScreen",
              {{QStringLiteral("setId"), quizIntText(state, QStringLiteral("setId"))},
               {QStringLiteral("setName"), quizSetNameOf(state)}});
        }
        return new QuizExamScreen(QuizExamScreen::Services::fromRegistry(),
                                  state.intParam(QStringLiteral("setId")), quizSetNameOf(state));
      }};
  // Together the paths read quiz, quiz/:setId/topics, quiz/:setId/topics/:topicId and
  // quiz/:setId/exam. The location builders of the sets screen have to produce the same shapes.
  return {AppRoute{QStringLiteral("quiz"),
                   [](const RouteState&) -> QWidget* {
                     if (!AppProviderRegistry::instance()) return quizPlaceholder("QuizSetsScreen");
                     return new QuizSetsScreen(QuizSetsScreen::Services::fromRegistry());
                   },
                   {topics, exam}}};
}
