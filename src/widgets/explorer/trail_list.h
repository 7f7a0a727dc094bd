#pragma once
// The list of recorded trails: TrailMiniMap (a trail's painted outline, north up, degrees of
// latitude and longitude on one scale), the rows (TrailListModel, painted by TrailCardDelegate,
// read by TrailsListView) and ExplorerTrailsContent, the empty state, the summary panel of a wide
// landscape window and the list.
//
// A card's texts and outline are computed when the card is first painted, once per trail object,
// so a long list of long trails costs only the cards shown.
//
// A card swiped from the end towards the start (or the Delete key on it) asks first; only a
// confirmed delete lets it go, and the holder's delete then runs without being awaited.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/explorer/explorer_trail.h"
#include "widgets/common/horizontal_swipe.h"
#include "widgets/common/row_list_model.h"
#include "widgets/common/swipe_rows_view.h"
#include "widgets/common/themed_row_delegate.h"

class ExplorerTrailProvider;
class QLabel;
struct ColorScheme;

using TrailPtr = std::shared_ptr<ExplorerTrail>;

// Where the outline's points lie in a square of `side` pixels (a margin of 6 all round); none
// for fewer than two points or when they all lie at one place. Between the first and the last,
// a point within a pixel of the one before it is left out.
QList<QPointF> trailMiniMapPoints(const ExplorerTrail& trail, double side);
// The rounded background, the line and the start (green) and end (red) dots in `square`.
void paintTrailMiniMap(QPainter& painter, const QRectF& square, const QList<QPointF>& points,
                       const ColorScheme& colors);

class TrailMiniMap : public QWidget {
  Q_OBJECT
 public:
  explicit TrailMiniMap(TrailPtr trail, int size = 52, QWidget* parent = nullptr);
  // Repaints only for another trail object.
  void setTrail(TrailPtr trail);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrailPtr _trail;
  QList<QPointF> _points;
};

class TrailListModel : public RowListModel<TrailPtr> {
  Q_OBJECT
 public:
  enum Role { TrailRole = Qt::UserRole + 1 };
  using RowListModel::RowListModel;

  // Takes the trail's row away (the card has gone); false when it is not listed.
  bool removeTrail(const TrailPtr& trail) { return removeRowAt(rows().indexOf(trail)); }
  TrailPtr trailAt(int row) const { return rows().value(row); }
  QVariant data(const QModelIndex& index, int role) const override;
};

// A card: the outline, the start time, "<duration> · <distance> · <points>" and a chevron; pulled
// towards the start it uncovers a delete icon on the error colour.
class TrailCardDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 76;
  explicit TrailCardDelegate(QObject* parent = nullptr);

  struct Card {
    QString title;
    QString subtitle;
    QList<QPointF> outline;
  };
  // The card of `trail`, computed at its first use.
  const Card& cardOf(const TrailPtr& trail) const;
  int cardsComputed() const { return _computed; }
  // Forgets the cards (a language change rewrites them).
  void clearCards() const { _cards.clear(); }
  void setSwipe(const QPersistentModelIndex& index, int offset);

  static QString titleOf(const ExplorerTrail& trail);
  static QString subtitleOf(const ExplorerTrail& trail);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  mutable QHash<const ExplorerTrail*, Card> _cards;
  mutable int _computed = 0;
  QPersistentModelIndex _swiped;
  int _swipeOffset = 0;
};

// Swipes towards the start only.
class TrailsListView : public SwipeRowsView {
  Q_OBJECT
 public:
  static constexpr double kSwipeThreshold = 0.4;
  explicit TrailsListView(QWidget* parent = nullptr);
  TrailCardDelegate* cardDelegate() const { return _delegate; }

 signals:
  void tapped(const TrailPtr& trail);
  void deleteAsked(const TrailPtr& trail);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void setOffset(int offset) override;

 private:
  TrailPtr trailOf(const QModelIndex& index) const;

  TrailCardDelegate* _delegate;
};

class ExplorerTrailsContent : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const TrailPtr&)> open;
  };
  ExplorerTrailsContent(ExplorerTrailProvider* trails, Callbacks callbacks,
                        QWidget* parent = nullptr);

  // "empty", "list" or "wide" (the panel beside the list).
  QString form() const;
  TrailsListView* listView() const { return _list; }
  TrailListModel* model() const { return _model; }
  // The panel's label/value pairs as shown; empty while there is no panel.
  QList<std::pair<QString, QString>> panelRows() const;
  // Asks whether to delete `trail`; a yes takes its card away and starts the delete.
  QCoro::Task<void> confirmDelete(TrailPtr trail);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _updateForm();
  void _fillPanel();

  QPointer<ExplorerTrailProvider> _trails;
  Callbacks _callbacks;
  QWidget* _empty = nullptr;
  QLabel* _emptyTitle = nullptr;
  QLabel* _emptyText = nullptr;
  QWidget* _panel = nullptr;
  QWidget* _divider = nullptr;
  QWidget* _panelRows = nullptr;
  TrailsListView* _list = nullptr;
  TrailListModel* _model = nullptr;
  bool _wide = false;
};
