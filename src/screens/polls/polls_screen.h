#pragma once
// "Ankety": the list of all polls with their vote totals. Managers add, edit (open polls without
// votes), close and delete polls here; voting happens only in the feed.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/poll.h"

class ApiService;
class PullToRefresh;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
struct ConfirmDialogOptions;

class PollsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    std::function<bool()> isManager;
    // Opens the create form (no poll) or the edit form and answers whether it saved; by default
    // the form is pushed and awaited on the navigator.
    std::function<QCoro::Task<bool>(QWidget* screen, std::optional<Poll> poll)> openForm;
    // A yes/no question; by default the confirm dialog. None: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* screen, ConfirmDialogOptions)> confirm;
    static Services fromRegistry();
  };

  explicit PollsScreen(Services services, QWidget* parent = nullptr);

  // The menu values a poll's tile offers a manager, in order: "edit" (open, no votes), "close"
  // (open) and "delete".
  static QStringList menuValuesFor(const Poll& poll);

  const QList<Poll>& polls() const { return _polls; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // The page shown: "loading", "error", "empty" or "list".
  QString bodyState() const;
  QPushButton* addButton() const { return _add; }
  QToolButton* refreshButton() const { return _refresh; }
  QLabel* errorLabel() const { return _errorText; }
  QPushButton* retryButton() const { return _retry; }
  // The tiles' subtitles and menu buttons, in list order (a null menu for non-managers).
  QStringList subtitles() const;
  QList<QToolButton*> tileMenus() const { return _tileMenus; }

  QCoro::Task<void> load();
  QCoro::Task<void> closePoll(qint64 id);
  QCoro::Task<void> deletePoll(qint64 id);
  QCoro::Task<void> openForm(std::optional<Poll> poll);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _onMenu(const QString& value, const Poll& poll);

  Services _services;
  QList<Poll> _polls;
  bool _loading = false;
  std::optional<QString> _error;

  QLabel* _title = nullptr;
  QToolButton* _refresh = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  QLabel* _emptyText = nullptr;
  PullToRefresh* _list = nullptr;
  QVBoxLayout* _tiles = nullptr;
  QList<QLabel*> _subtitles;
  QList<QToolButton*> _tileMenus;
  QPushButton* _add = nullptr;
};
