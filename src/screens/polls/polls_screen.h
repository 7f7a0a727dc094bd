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
class QListView;
class QMenu;
class PollListModel;
class QPushButton;
class QStackedWidget;
class QToolButton;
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
  // The rows' subtitles, in list order.
  QStringList subtitles() const;
  // The list of polls shown (a row per poll).
  QListView* listView() const { return _listView; }
  // Builds the manager's menu of the poll in `row` (its actions carry the menu values); null for
  // non-managers. The menu deletes itself once closed.
  QMenu* tileMenu(int row);

  QCoro::Task<void> load();
  QCoro::Task<void> closePoll(qint64 id);
  QCoro::Task<void> deletePoll(qint64 id);
  QCoro::Task<void> openForm(std::optional<Poll> poll);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _onMenu(const QString& value, const Poll& poll);
  void _popupMenu(int row, const QPoint& globalPos);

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
  QListView* _listView = nullptr;
  PollListModel* _model = nullptr;
  QPushButton* _add = nullptr;
};
