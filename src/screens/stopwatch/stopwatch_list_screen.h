#pragma once
// "Stopky": the disciplines, newest first. The floating button creates one (a name and the race
// switch); a row's "Start" opens it for timing; a long press, the Delete key or a swipe towards the
// start asks before deleting it with all its times. The sync icon in the bar shows how many times
// wait to be sent.
//
// "Start" selects the discipline only when it is not the active one: a timing or race left running
// in it goes on, and this is the way back to it.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ProgressRing;
class StopwatchEventListView;
class StopwatchEventModel;
class StopwatchProvider;
struct ConfirmDialogOptions;

struct StopwatchNewEvent {
  QString name;
  bool isRaceMode = false;
};

class StopwatchListScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    StopwatchProvider* stopwatch = nullptr;
    // Opens a location; by default through the router.
    std::function<void(const QString&)> open;
    // The delete question; by default the confirm dialog. None: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget*, ConfirmDialogOptions)> confirm;
    static Services fromRegistry();
  };

  explicit StopwatchListScreen(Services services, QWidget* parent = nullptr);

  StopwatchEventListView* listView() const { return _list; }
  QPushButton* addButton() const { return _add; }
  QToolButton* unsyncedIcon() const { return _unsynced; }
  // The page shown: "empty" or "list".
  QString bodyState() const;

  // What a row's "Start" does.
  void start(const QString& id);
  // Asks, then deletes on yes (not waited for); answers whether it was deleted.
  QCoro::Task<bool> confirmDelete(QString id);
  // Opens the create dialog and starts the creation it confirms.
  QCoro::Task<void> showCreateDialog();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  Services _services;
  QPointer<StopwatchProvider> _stopwatch;
  QLabel* _title = nullptr;
  QToolButton* _unsynced = nullptr;
  ProgressRing* _syncing = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyTitle = nullptr;
  QLabel* _emptyHint = nullptr;
  StopwatchEventListView* _list = nullptr;
  StopwatchEventModel* _model = nullptr;
  QPushButton* _add = nullptr;
};

// The create dialog: the name (typed) and the race switch; none when cancelled or dismissed. A
// name of blanks keeps the dialog open.
QCoro::Task<std::optional<StopwatchNewEvent>> showStopwatchCreateDialog(QWidget* context);
