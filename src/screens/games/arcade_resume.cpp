/*
 * Looks for a stored game, asks the player about it and acts on the answer, in coroutines that
 * suspend while the dialog is open and while the saved game is deleted.
 * handleArcadeSavedGameChoice awaits promptForSavedArcadeGame and checks the page again after each
 * of these two waits, since the page can go in the meantime.
 */
#include "screens/games/arcade_resume.h"

#include <QPointer>
#include <QWidget>

#include "navigation/app_navigator.h"
#include "services/arcade/arcade_score_service.h"
#include "widgets/arcade/arcade_dialogs.h"

QCoro::Task<std::optional<ArcadeSavedGameResumeChoice>> promptForSavedArcadeGame(
    QWidget* context, QString gameId, std::optional<QString> gameTitle, ArcadeScoreService* service,
    bool showScore, QStringList variantIds, ArcadeVariantLabelOf variantLabel) {
  std::shared_ptr<ArcadeSavedGame> found;
  for (const QString& variant : variantIds) {
    found = service->getSavedGame(gameId, variant);
    if (found) break;
  }
  if (!found) co_return std::nullopt;
  // A copy, so the dialog and the returned choice do not depend on the shared object.
  const ArcadeSavedGame saved = *found;
  std::optional<QString> label;
  if (variantLabel) label = variantLabel(saved);
  const std::optional<bool> answer =
      co_await showArcadeSavedGameResumeDialog(context, saved, label, gameTitle, showScore);
  // No answer is not the same as the answer false: the first ends the flow with nothing changed,
  // the second means a new game and deletes the saved one.
  if (!answer) co_return std::nullopt;
  co_return ArcadeSavedGameResumeChoice{saved, *answer};
}

QCoro::Task<void> handleArcadeSavedGameChoice(
    QWidget* context, QString gameId,
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onResume, ArcadeScoreService* service,
    QStringList variantIds, ArcadeVariantLabelOf variantLabel, std::optional<QString> gameTitle,
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onDiscard, bool showScore) {
  QPointer<QWidget> self(context);
  const std::optional<ArcadeSavedGameResumeChoice> choice = co_await promptForSavedArcadeGame(
      context, gameId, gameTitle, service, showScore, variantIds, variantLabel);
  if (!isMounted(self) || !choice) co_return;
  if (choice->resume) {
    if (onResume) co_await onResume(choice->savedGame);
    co_return;
  }
  co_await service->clearSavedGame(gameId, choice->savedGame.variant);
  if (!isMounted(self)) co_return;
  if (onDiscard) co_await onDiscard(choice->savedGame);
}
