#pragma once
// The one dialog for reporting a wrong or unsuitable word of a word game: a reason (offensive,
// invalid, other) and an optional note. Submitting closes the dialog at once; the report goes on
// behind it, and a snack bar tells how it went unless the screen that opened it has closed by then.
// Nothing is queued or retried: a failed report can simply be sent again.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "widgets/arcade/arcade_dialogs.h"

class ApiService;
class QObject;
class QToolButton;
class QWidget;

// The reasons in the order shown, as sent.
inline constexpr const char* kReportWordReasons[] = {"offensive", "invalid", "other"};

// Completes when the dialog has closed (a submitted report may still be under way).
QCoro::Task<void> showReportWordDialog(QWidget* context, ApiService* api, QString game,
                                       QString word);

// A word game's ways into the dialog, both named "Nahlásit slovo": the flag button of its portrait
// actions (`open` runs on a click while `context` lives; shown once the game is over) and the
// result dialog's action.
QToolButton* makeReportWordButton(const QString& objectName, bool gameOver, QObject* context,
                                  std::function<void()> open);
ArcadeDialogAction reportWordDialogAction(std::function<void()> open);
