// Quizzes: the one state holder of the quiz screens.

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/quiz_provider.h"
#include "registry/app_provider_registry.h"

void registerQuiz(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<QuizProvider>(
      "QuizProvider", Kind::lazyObservable, AccountData::heldBy(QStringLiteral("quiz")),
      [](R& r) { return std::make_unique<QuizProvider>(r.read<ApiService>()); });
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<QuizProvider>(QStringLiteral("quiz"));
}
