// Quizzes: the one state holder of the quiz screens.

#include "app/app_context.h"
#include "app/registry/holder_entries.h"
#include "app/registry/registry_entries.h"
#include "providers/quiz_provider.h"
#include "registry/app_provider_registry.h"

void registerQuiz(AppProviderRegistry& registry, AppContext& context) {
  // What it holds in memory is the signed-in account's.
  addServerHolder<QuizProvider>(registry, "QuizProvider", QStringLiteral("quiz"));
}
