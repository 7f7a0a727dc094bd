#pragma once
// The header actions of a diagnostic log's page, in their order: send as a problem report, copy
// everything, clear the log, refresh, and what copying and clearing say. Their texts are Czech in
// every language, as the log pages are. Each icon is drawn in the scheme's ink and drawn again
// when the scheme changes.

#include <QCoro/QCoroTask>
#include <QString>

class CollapsibleHeaderScaffold;
class QToolButton;
class QWidget;

struct LogPageActions {
  QToolButton* report = nullptr;
  QToolButton* copy = nullptr;
  QToolButton* clear = nullptr;
  QToolButton* refresh = nullptr;
};

// Makes the four buttons (children of `parent`) and puts them in `scaffold`'s header.
LogPageActions addLogPageActions(CollapsibleHeaderScaffold* scaffold, QWidget* parent);

// Puts `text` on the clipboard and says so in a snack bar over `context` for 4 seconds.
void copyLogText(QWidget* context, const QString& text);
// Asks "Smazat log?" with `message` ("Zrušit" / "Smazat"); true when the user confirmed.
QCoro::Task<bool> askToClearLog(QWidget* context, QString message);
