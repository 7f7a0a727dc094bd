#pragma once
// The header actions of a diagnostic log's page, in their order: send as a problem report, copy
// everything, clear the log, refresh, and what copying and clearing say. Their texts are Czech in
// every language, as the log pages are. Each icon is drawn in the scheme's ink and drawn again
// when the scheme changes.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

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

// What a log page does on its four buttons; `refresh` also runs on a pull.
struct LogPageHandlers {
  std::function<void()> report;
  std::function<void()> copy;
  std::function<QCoro::Task<void>()> clear;
  std::function<QCoro::Task<void>()> refresh;
};
struct LogPage {
  CollapsibleHeaderScaffold* scaffold = nullptr;
  LogPageActions actions;
};
// The whole page: `body` under the collapsible header titled `title`, filling `page`, with the
// four buttons doing what `on` says; a clear or refresh that fails is caught and logged under
// `name` (the page's class).
LogPage buildLogPage(QWidget* page, const QString& title, QWidget* body, const QString& name,
                     LogPageHandlers on);

// Puts `text` on the clipboard and says so in a snack bar over `context` for 4 seconds.
void copyLogText(QWidget* context, const QString& text);
// Asks "Smazat log?" with `message` ("Zrušit" / "Smazat"); true when the user confirmed.
QCoro::Task<bool> askToClearLog(QWidget* context, QString message);
