#pragma once
// The ranked karma list of a year: one row per entry in the server's order (rank = position + 1,
// equal karma keeps the server's order), and in a landscape window of tablet size or more a
// summary panel beside it (year, number of people, average karma, the first three). Texts follow
// the application's language (Czech or English).

#include <QAbstractListModel>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/karma_models.h"
#include "widgets/common/row_list_model.h"
#include "widgets/common/themed_row_delegate.h"

class PullToRefresh;
class QLabel;
class QListView;
class QVBoxLayout;

// "sName sSurname" trimmed, so a missing part leaves no stray blank.
QString karmaEntryName(const KarmaLeaderboardEntry& entry);
// The first character of each name, upper-cased; empty for two empty names.
QString karmaEntryInitials(const KarmaLeaderboardEntry& entry);
// The quoted nickname and the group name, those not empty, joined by " · ".
QString karmaEntrySubtitle(const KarmaLeaderboardEntry& entry);
// The arithmetic mean of the karma values, 0 for none.
double karmaAverage(const QList<KarmaLeaderboardEntry>& entries);

class KarmaLeaderboardModel : public RowListModel<KarmaLeaderboardEntry> {
  Q_OBJECT
 public:
  enum Role { EntryRole = Qt::UserRole + 1, RankRole };

  using RowListModel::RowListModel;

  QVariant data(const QModelIndex& index, int role) const override;
};

// A card row: "#rank" (amber and larger for a gold status), the initials on a tint of the karma
// colour, name over subtitle, and the karma with its status pill at the end.
class KarmaLeaderboardRowDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  explicit KarmaLeaderboardRowDelegate(QObject* parent = nullptr);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};

class KarmaLeaderboardContent : public QWidget {
  Q_OBJECT
 public:
  using OnPersonTap = std::function<void(const KarmaLeaderboardEntry&)>;

  explicit KarmaLeaderboardContent(OnPersonTap onTap, QWidget* parent = nullptr);

  void setState(const QList<KarmaLeaderboardEntry>& entries, std::optional<int> year);

  KarmaLeaderboardModel* model() const { return _model; }
  QListView* listView() const { return _list; }
  // Pulling the list down runs the refresh set on it.
  PullToRefresh* pullToRefresh() const { return _pull; }
  // The summary panel (shown only in a landscape window of tablet size or more).
  QWidget* summaryPanel() const { return _summary; }
  // The chip texts of the summary ("Rok: 2025", ...), for the summary's readers.
  QStringList summaryTexts() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuildSummary();
  void _placeSummary();

  OnPersonTap _onTap;
  KarmaLeaderboardModel* _model = nullptr;
  QListView* _list = nullptr;
  PullToRefresh* _pull = nullptr;
  QWidget* _summary = nullptr;
  QVBoxLayout* _summaryLayout = nullptr;
  QList<QLabel*> _chips;
  std::optional<int> _year;
};
