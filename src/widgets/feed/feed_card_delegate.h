#pragma once
// Paints the noticeboard's rows: under each entry the card's rounded surface (the interactive
// card, a widget near the viewport only, lies over it and draws no background of its own), and
// the end row (a spinner while loading, "Zkusit znovu" after a failed page, else one pixel).
// The delegate paints no text of an entry: a row far enough from the viewport to have no card is
// never seen, and text painted under a card shows through it.
//
// A card is centred in its row, at most kFeedCardMaxWidth wide (feedCardRect), both here and
// where the screen places the card widget. Heights are measured once per entry, revision and card
// width (by the screen, with a card like the one it shows) and kept; an append measures only the
// new entries. Rows take the list's viewport's width, so the feed never scrolls sideways.

#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

struct FeedEntry;

// The most a card grows; in a wider list it sits centred.
inline constexpr int kFeedCardMaxWidth = 840;
// The room around a card inside its row.
inline constexpr int kFeedCardMarginX = 12;
inline constexpr int kFeedCardMarginY = 6;

// The width of the card in a row `rowWidth` wide.
int feedCardWidth(int rowWidth);
// Where the card of the row `row` lies: centred, feedCardWidth wide, the row's margins around it.
QRect feedCardRect(const QRect& row);

class FeedCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // The height of the card of `entry` at a card width of `cardWidth` (margins not included).
  using Measure = std::function<int(const std::shared_ptr<FeedEntry>& entry, int cardWidth)>;
  explicit FeedCardDelegate(Measure measure, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A row's widget (the card's frame) covers the whole row, not the text area the base places
  // editors in (margins off and an entry's placeholder text height).
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // The row's height may have changed (its entry's revision moved on).
  void heightChanged(const QModelIndex& index) { emit sizeHintChanged(index); }
  // Measures the entry again at its next layout.
  void forget(const FeedEntry* entry) { _heights.remove(entry); }
  // Forgets the heights of entries no longer listed.
  void clear() { _heights.clear(); }
  int measuredCount() const { return _measured; }

 private:
  struct Height {
    quint64 revision = 0;
    int width = 0;
    int height = 0;
  };
  Measure _measure;
  mutable QHash<const FeedEntry*, Height> _heights;
  mutable int _measured = 0;
};
