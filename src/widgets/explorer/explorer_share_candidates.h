#pragma once
// The people the own position can be shared with, as the add-share sheet lists them: every camper
// as one row (name and surname over the nickname), a tick on those already shared with, a proxy
// that keeps the rows whose name, surname or nickname contains the search text, and the row
// delegate. Typing filters the rows the view shows; no row is built again.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "widgets/common/themed_row_delegate.h"

namespace explorer_share_candidates {

enum Role { NicknameRole = Qt::UserRole + 1, SharedRole, SavingRole, IdRole };

// Whether `camper` matches `needle`, which is already lower case: its name, surname or nickname
// contains it. The empty text matches every camper.
bool matches(const Camper& camper, const QString& needle);

}  // namespace explorer_share_candidates

class ExplorerShareCandidateModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit ExplorerShareCandidateModel(QList<std::shared_ptr<Camper>> campers,
                                       QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // A camper already shared with cannot be chosen.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::shared_ptr<Camper>& camperAt(int row) const { return _campers[row]; }
  // The ids of the people the position is shared with.
  void setShared(QSet<qint64> ids);
  bool isShared(qint64 id) const { return _shared.contains(id); }
  // The camper being saved, whose row shows a progress circle; none once the save is over.
  void setSaving(std::optional<qint64> id);
  std::optional<qint64> saving() const { return _saving; }

 private:
  QList<std::shared_ptr<Camper>> _campers;
  QSet<qint64> _shared;
  std::optional<qint64> _saving;
};

class ExplorerShareCandidateFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setSearch(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString _needle;
};

// A row: a person icon, the name and surname over the nickname (when there is one), and at the
// right a green tick for a person already shared with, or a turning circle while that row saves.
class ExplorerShareCandidateDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  explicit ExplorerShareCandidateDelegate(QObject* parent = nullptr);

  static constexpr int kRowHeight = 56;
  // The circle's turn, in degrees; the sheet moves it on while it saves.
  void setPhase(int degrees) { _phase = degrees; }

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  int _phase = 0;
};
