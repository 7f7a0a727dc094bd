#pragma once
// The two dialogs of a game page: the result of a finished game (with its celebration) and the
// question whether to continue a saved game. Neither can be dismissed by a click beside it.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/arcade/arcade_records.h"

class QWidget;

// An extra button of the result dialog, before "Nová hra".
struct ArcadeDialogAction {
  std::function<QString()> label;
  std::function<void()> onPressed;
};

// The status line's text for an upload run, in the order tested: sent, saved offline with the
// first error on the next line, or offline.
QString arcadeSyncResultStatusText(const ArcadeSyncResult& result);

// Title, "Skóre: <score>", the detail lines, the upload status, then the extra actions and "Nová
// hra", which closes the dialog before `onNewGame` runs. Completes when the dialog has closed.
// A detail line whose entry in `detailIcons` names a material icon starts with it, small and grey.
QCoro::Task<void> showArcadeResultDialog(QWidget* context, QStringList details,
                                         std::function<void()> onNewGame, GameOutcome outcome,
                                         qint64 score, ArcadeSyncResult syncResult, QString title,
                                         QList<ArcadeDialogAction> extraActions = {},
                                         QStringList detailIcons = {});

// dd.MM.yyyy HH:mm from the time's own fields.
QString formatArcadeSavedAt(const QDateTime& time);

// true to continue, false for a new game, none when it closed otherwise.
QCoro::Task<std::optional<bool>> showArcadeSavedGameResumeDialog(
    QWidget* context, ArcadeSavedGame saved, std::optional<QString> variantLabel,
    std::optional<QString> gameTitle = std::nullopt, bool showScore = false);
// The question's text in the current language.
QString arcadeSavedGameQuestion(const ArcadeSavedGame& saved,
                                const std::optional<QString>& variantLabel,
                                const std::optional<QString>& gameTitle, bool showScore);
