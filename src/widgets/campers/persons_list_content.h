#pragma once
// Every locally known camper, narrowed by group: in a compact window group chips over a list, in a
// landscape window of tablet size or more a group panel beside a grid of cards. Each card shows
// the photo or initials, the name, the group and the camper's points. Campers keep the data
// holder's order; the group filter is a proxy over the campers' model.

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "models/diary/summary.h"
#include "services/storage/database_service.h"  // RecordList
#include "widgets/common/themed_row_delegate.h"

class AdaptivePage;
class AvatarImages;
class Chip;
class FlowLayout;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QListView;
class QStackedWidget;
class QVBoxLayout;

struct GroupFilterOption {
  qint64 id = 0;
  QString name;
  int count = 0;
  bool operator==(const GroupFilterOption&) const = default;
};

// One option per group of the list and per other group a camper names, with its number of campers
// (0 for none), sorted by name in plain code-unit order.
QList<GroupFilterOption> buildGroupFilterOptions(const RecordList<Camper>& campers,
                                                 const RecordList<Group>& groups);
// floor((width + 12) / 292), an unbounded width counting as 0, within 2 … 4, then within 1 …
// the number shown.
int personsGridColumns(double width, int shown);

class PersonsListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { GroupIdRole = Qt::UserRole + 1 };
  explicit PersonsListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setData(RecordList<Camper> campers, std::shared_ptr<SummaryData> summary);
  std::shared_ptr<Camper> camperAt(int row) const;
  // The camper's points text ("0" without a summary row).
  QString pointsOf(const Camper& camper) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  RecordList<Camper> _campers;
  std::shared_ptr<SummaryData> _summary;
};

class PersonsGroupFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setGroup(std::optional<qint64> group);
  std::optional<qint64> group() const { return _group; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  std::optional<qint64> _group;
};

// A camper card: avatar (photo or initials), full name over group, points with "bodů"/"pts".
class PersonCardDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  PersonCardDelegate(AvatarImages* images, QObject* parent = nullptr);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  AvatarImages* _images;
};

class PersonsListContent : public QWidget {
  Q_OBJECT
 public:
  using OnTap = std::function<void(const Camper&)>;
  PersonsListContent(AvatarImages* images, OnTap onTap, QWidget* parent = nullptr);

  void setData(RecordList<Camper> campers, RecordList<Group> groups,
               std::shared_ptr<SummaryData> summary);
  // None: all groups.
  void chooseGroup(std::optional<qint64> group);
  std::optional<qint64> chosenGroup() const { return _filter->group(); }

  const QList<GroupFilterOption>& options() const { return _options; }
  bool isWide() const { return _wide; }
  int gridColumns() const { return _columns; }
  // "empty" (no campers at all), "filtered-empty" or "list".
  QString state() const;
  QString footerText() const;
  QStringList chipTexts() const;
  QListView* view() const { return _view; }
  // The page frame of both layouts (at most 1200 wide, top centre, the window's side margins).
  AdaptivePage* frame() const { return _frame; }
  // The width the wide layout's grid of cards gets.
  int gridWidth() const;
  PersonsGroupFilter* filter() const { return _filter; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuildFilters();
  void _updateLayout();

  OnTap _onTap;
  PersonsListModel* _model = nullptr;
  PersonsGroupFilter* _filter = nullptr;
  RecordList<Camper> _campers;
  RecordList<Group> _groups;
  QList<GroupFilterOption> _options;
  bool _wide = false;
  int _columns = 1;
  QStackedWidget* _pages = nullptr;  // 0 no campers, 1 content
  AdaptivePage* _frame = nullptr;
  QLabel* _noCampers = nullptr;
  QWidget* _chips = nullptr;
  FlowLayout* _chipsLayout = nullptr;
  QList<Chip*> _chipButtons;
  QWidget* _panel = nullptr;
  QWidget* _divider = nullptr;  // between the panel and the grid
  QVBoxLayout* _panelLayout = nullptr;
  QLabel* _footer = nullptr;
  QListView* _view = nullptr;
  QLabel* _filteredEmpty = nullptr;
};
