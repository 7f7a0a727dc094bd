#pragma once
// The question a game page asks when it opens: is there a saved game to continue? The first saved
// game in variant order is offered; the others stay stored and come up on a later opening.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/arcade/arcade_records.h"

class ArcadeScoreService;
class QWidget;

struct ArcadeSavedGameResumeChoice {
  ArcadeSavedGame savedGame;
  bool resume = false;
};

using ArcadeVariantLabelOf = std::function<QString(const ArcadeSavedGame&)>;

// The first saved game of `variantIds` asked about; none when there is none or the dialog closed
// without an answer.
QCoro::Task<std::optional<ArcadeSavedGameResumeChoice>> promptForSavedArcadeGame(
    QWidget* context, QString gameId, std::optional<QString> gameTitle, ArcadeScoreService* service,
    bool showScore, QStringList variantIds, ArcadeVariantLabelOf variantLabel);

// The whole flow: continue calls `onResume` (the saved game stays stored); a new game deletes the
// offered saved game and then calls `onDiscard`. Nothing happens once `context` is no longer shown
// after the dialog; `onDiscard` is skipped when it goes during the deletion.
QCoro::Task<void> handleArcadeSavedGameChoice(
    QWidget* context, QString gameId,
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onResume, ArcadeScoreService* service,
    QStringList variantIds, ArcadeVariantLabelOf variantLabel,
    std::optional<QString> gameTitle = std::nullopt,
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onDiscard = {},
    bool showScore = false);
