#pragma once
// One equipment group's items, narrowed by a text search and by chips (place, availability, kind).
// Pushed for a group, optionally filtered to one place from the start; returns nothing. A card
// opens the item's detail, which answers whether something changed (then the list reloads);
// managers add items from here. Of overlapping loads the latest wins.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "models/equipment/equipment_records.h"
#include "utils/latest_request.h"
#include "widgets/common/row_list_model.h"

class ApiService;
class EquipmentThumbnails;
class PullToRefresh;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

struct EquipmentGroupItemFilters {
  QString query;
  std::optional<QString> type;       // "vehicle", "tool", "electronics" or "other"
  std::optional<bool> availability;  // true: not loaned, false: loaned
  std::optional<qint64> locationId;  // directly at this place
};

// Whether `item` passes all four filters (the query is lower-cased and trimmed here).
bool equipmentGroupItemPasses(const EquipmentItem& item, const EquipmentGroupItemFilters& filters);
// The items that pass, in input order.
QList<EquipmentItem> filterEquipmentGroupItems(const QList<EquipmentItem>& items,
                                               const EquipmentGroupItemFilters& filters);
// floor(width / 360) within 2 … 4.
int equipmentGroupDetailWideColumnCount(double width);
// The location chip's label: the name, cut to 14 characters and "…" when longer; "Umístění"
// without a name.
QString equipmentLocationChipLabel(const std::optional<QString>& name);
// The distinct places of the items that have an id and a name (a later name wins), sorted by name
// in code-unit order.
QList<std::pair<qint64, QString>> equipmentGroupLocationEntries(const QList<EquipmentItem>& items);

class EquipmentGroupItemsModel : public RowListModel<EquipmentItem> {
  Q_OBJECT
 public:
  enum Role { ItemRole = Qt::UserRole + 1 };
  using RowListModel::RowListModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

class EquipmentGroupItemsFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setFilters(EquipmentGroupItemFilters filters);
  const EquipmentGroupItemFilters& filters() const { return _filters; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  EquipmentGroupItemFilters _filters;
};

ORVIK_LATEST_REQUEST_WINS(kEquipmentGroupDetailLoad, "EquipmentGroupDetailScreen::_load");

class EquipmentGroupDetailScreen : public QWidget {
  Q_OBJECT
 public:
  // The picker's answer: a place, or no id to clear the place filter.
  struct LocationChoice {
    std::optional<qint64> id;
    QString name;
  };
  struct Services {
    ApiService* api = nullptr;
    // The user's token for the thumbnails, read at each load (none: asked for without it).
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // Opens an item's detail and answers whether something changed there.
    std::function<QCoro::Task<bool>(QWidget* screen, const EquipmentItem& item, bool canEdit,
                                    const EquipmentGroup& group)>
        openItem;
    // Opens the add-item form and answers whether an item was created.
    std::function<QCoro::Task<bool>(QWidget* screen, const EquipmentGroup& group)> openAdd;
    // The place picker; none when dismissed. By default a bottom sheet.
    std::function<QCoro::Task<std::optional<LocationChoice>>(
        QWidget* screen, const QList<std::pair<qint64, QString>>& entries,
        std::optional<qint64> selected)>
        pickLocation;
    static Services fromRegistry();
  };

  EquipmentGroupDetailScreen(Services services, EquipmentGroup group,
                             std::optional<qint64> initialLocationId = {},
                             QWidget* parent = nullptr);

  QCoro::Task<void> _load();
  QCoro::Task<void> _pickLocation();
  QCoro::Task<void> _navigateToAdd();
  QCoro::Task<void> openItemRow(int row);
  void _clearFilters();
  bool _hasActiveFilters() const;

  const QList<EquipmentItem>& items() const { return _items; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QString>& token() const { return _token; }
  const EquipmentGroupItemFilters& filters() const { return _filter->filters(); }
  const std::optional<QString>& locationFilterName() const { return _locationName; }
  // "loading", "error", "empty", "nomatch" or "list".
  QString bodyState() const;
  int columnCount() const { return _columns; }
  QLineEdit* searchField() const { return _search; }
  QLabel* shownLabel() const { return _shown; }
  QPushButton* addButton() const { return _add; }
  QPushButton* addFirstButton() const { return _addFirst; }
  QToolButton* refreshButton() const { return _refresh; }
  // The chips in order: location, available, loaned, vehicle, tool, electronics, general.
  const QList<QToolButton*>& chips() const { return _chips; }
  QLabel* errorLabel() const { return _errorText; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _startLoad();
  void _setFilters(EquipmentGroupItemFilters filters);
  void _show();
  void _layoutItems();
  // The pictures in the current scheme's colours.
  void _redrawIcons();

  Services _services;
  EquipmentGroup _group;
  QList<EquipmentItem> _items;
  bool _loading = true;
  std::optional<QString> _error;
  std::optional<QString> _locationName;
  std::optional<QString> _token;
  LatestRequest _loads{kEquipmentGroupDetailLoad};
  int _columns = 1;

  QLabel* _title = nullptr;
  QToolButton* _refresh = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorIcon = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  QWidget* _emptyPage = nullptr;
  QLabel* _emptyIcon = nullptr;
  QLabel* _emptyText = nullptr;
  QPushButton* _addFirst = nullptr;
  QWidget* _listPage = nullptr;
  QLineEdit* _search = nullptr;
  QAction* _searchIcon = nullptr;
  QList<QToolButton*> _chips;
  QWidget* _shownRow = nullptr;
  QLabel* _shown = nullptr;
  QPushButton* _clear = nullptr;
  QStackedWidget* _results = nullptr;
  QLabel* _noMatch = nullptr;
  PullToRefresh* _pull = nullptr;
  QListView* _view = nullptr;
  EquipmentGroupItemsModel* _model = nullptr;
  EquipmentGroupItemsFilter* _filter = nullptr;
  EquipmentThumbnails* _thumbnails = nullptr;
  QPushButton* _add = nullptr;
};
