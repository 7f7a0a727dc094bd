#pragma once
// "/home/equipment": the inventory groups the signed-in user may see ("Vybavení"), loaded from the
// server at each visit, filtered by text and laid out as cards (a grid on wide landscape windows).
// A card opens the group's detail; the list is not reloaded when that page closes.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/equipment/equipment_records.h"
#include "utils/latest_request.h"
#include "widgets/common/row_list_model.h"

class ApiService;
class OfflineWidget;
class PullToRefresh;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

// The groups in server order, one row each.
class EquipmentGroupsModel : public RowListModel<EquipmentGroup> {
  Q_OBJECT
 public:
  enum Role { GroupRole = Qt::UserRole + 1 };
  using RowListModel::RowListModel;

  QVariant data(const QModelIndex& index, int role) const override;
};

// The groups whose name or description holds the query (already lower-cased and trimmed).
class EquipmentGroupsFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setQuery(const QString& query);
  const QString& query() const { return _query; }
  static bool matches(const EquipmentGroup& group, const QString& query);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString _query;
};

// The search field, the "Nalezeno" line and the cards. It keeps the search text across reloads.
class EquipmentGroupsContent : public QWidget {
  Q_OBJECT
 public:
  EquipmentGroupsContent(std::function<QCoro::Task<void>()> refresh,
                         std::function<void(const EquipmentGroup&)> open,
                         QWidget* parent = nullptr);

  void setGroups(QList<EquipmentGroup> groups);

  // Columns of the grid: one for at most one group, else a column per 300 of width (1 … 3), never
  // more columns than groups.
  static int _wideColumnCount(int count, double width);

  QLineEdit* searchField() const { return _search; }
  QLabel* foundLabel() const { return _found; }
  QListView* view() const { return _view; }
  EquipmentGroupsFilter* filter() const { return _filter; }
  // "empty" (no groups), "nomatch" or "list".
  QString listState() const;
  // The columns laid out now (1 in the single-column list).
  int columnCount() const { return _columns; }
  void openRow(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _update();
  void _layoutCards();

  std::function<void(const EquipmentGroup&)> _open;
  EquipmentGroupsModel* _model = nullptr;
  EquipmentGroupsFilter* _filter = nullptr;
  QLineEdit* _search = nullptr;
  QLabel* _found = nullptr;
  QStackedWidget* _states = nullptr;
  PullToRefresh* _emptyPage = nullptr;
  QLabel* _emptyIcon = nullptr;
  QLabel* _emptyText = nullptr;
  PullToRefresh* _listPage = nullptr;
  QListView* _view = nullptr;
  int _columns = 1;
};

ORVIK_LATEST_REQUEST_WINS(kEquipmentGroupsLoad, "EquipmentGroupsScreen::load");

class EquipmentGroupsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    // Opens the group's detail; by default pushes it on the navigator.
    std::function<void(QWidget* screen, const EquipmentGroup& group)> openGroup;
    static Services fromRegistry();
  };

  explicit EquipmentGroupsScreen(Services services, QWidget* parent = nullptr);

  QCoro::Task<void> load();

  const QList<EquipmentGroup>& groups() const { return _groups; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // "loading", "offline" or "content".
  QString bodyState() const;
  EquipmentGroupsContent* content() const { return _content; }
  QToolButton* refreshButton() const { return _refresh; }
  OfflineWidget* offlineView() const { return _offline; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _show();
  void _startLoad();

  Services _services;
  QList<EquipmentGroup> _groups;
  bool _loading = true;
  std::optional<QString> _error;
  LatestRequest _loads{kEquipmentGroupsLoad};

  QLabel* _title = nullptr;
  QToolButton* _refresh = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _loadingPage = nullptr;
  OfflineWidget* _offline = nullptr;
  EquipmentGroupsContent* _content = nullptr;
};
