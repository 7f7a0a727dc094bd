#pragma once
// Paints the noticeboard's rows where no interactive card lies over them (the cards are widgets
// only near the viewport): the card's frame with its first lines, and the end row (a spinner while
// loading, "Zkusit znovu" after a failed page, else one pixel).
//
// Heights are measured once per entry, revision and width (by the screen, with a card like the
// one it shows) and kept; an append measures only the new entries.

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

struct FeedEntry;

class FeedCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Measure = std::function<int(const std::shared_ptr<FeedEntry>& entry, int width)>;
  explicit FeedCardDelegate(Measure measure, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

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
