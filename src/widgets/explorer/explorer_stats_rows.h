#pragma once
// The rows of the explorer statistics' two lists: the leaderboard (a rank badge, the name, the
// cells and the points) and the regions grouped into sections from the camp to the countries
// (a bar of the share explored; a country with its flag). Both are models with painted delegates.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "models/explorer/explorer_models.h"
#include "widgets/common/row_list_model.h"
#include "widgets/common/themed_row_delegate.h"

struct ColorScheme;

// "<0.1 %" below 0.1, else one decimal and " %" (12.345 gives "12.3 %").
QString explorerPercentText(double percent);
// Two regional indicator symbols for a two-character code ("CZ" gives the Czech flag); the empty
// text for none or any other length.
QString explorerFlagText(const std::optional<QString>& code);
// The rank badge's fill and digits: amber, grey and brown for 1 to 3 with white digits, else the
// theme's highest surface container with the ordinary text colour.
std::pair<QColor, QColor> explorerRankBadge(qint64 rank, const ColorScheme& colors);

struct ExplorerRegionRow {
  enum class Kind { header, region, country };
  Kind kind = Kind::header;
  QString title;  // the header's text or the region's name
  ExplorerRegionProgress region;
};

// The sections "Tábory", "Obce", "Okresy", "Kraje", "Cestovatel" of the regions with any explored
// cell, each in the order received except the countries (most explored cells first); a section
// without rows is left out with its header, and regions of other types are not shown.
QList<ExplorerRegionRow> explorerRegionRows(const QList<ExplorerRegionProgress>& regions);

class ExplorerLeaderboardModel : public RowListModel<ExplorerLeaderboardEntry> {
 public:
  enum Role { RankRole = Qt::UserRole + 1, SubtitleRole, PointsRole };
  using RowListModel::RowListModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

class ExplorerLeaderboardDelegate : public ThemedRowDelegate {
 public:
  explicit ExplorerLeaderboardDelegate(QObject* parent) : ThemedRowDelegate(64, parent) {}

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};

class ExplorerRegionsModel : public QAbstractListModel {
 public:
  enum Role { KindRole = Qt::UserRole + 1, PercentTextRole, BarRole, SubtitleRole, FlagRole };
  using QAbstractListModel::QAbstractListModel;
  void setRegions(const QList<ExplorerRegionProgress>& regions);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const QList<ExplorerRegionRow>& rows() const { return _rows; }

 private:
  QList<ExplorerRegionRow> _rows;
};

class ExplorerRegionsDelegate : public ThemedRowDelegate {
 public:
  explicit ExplorerRegionsDelegate(QObject* parent) : ThemedRowDelegate(64, parent) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};
