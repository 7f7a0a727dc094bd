#pragma once
// The base of the row delegates of long lists: a row painted from the theme's colours as they are
// at paint time, so a switch of theme repaints every list without rebuilding it. It paints the
// row's background (the hover and focus tints of the surface) and leaves the content to the
// subclass. A row drawn as a card inside the row takes the tints on its card instead, so a hovered
// or clicked row shows no band wider than its card. Its rows take the list's viewport's width
// (widgets/common/list_rows.h), never more.

#include <QStyledItemDelegate>

struct ColorScheme;

class ThemedRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ThemedRowDelegate(int rowHeight, QObject* parent = nullptr);

  // The row's content lies this far inside its left and right edges.
  static constexpr int kSidePadding = 16;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const final;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // Paints the row's content inside `rect` (the row less its side padding) over the background.
  virtual void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                        const QModelIndex& index, const ColorScheme& colors) const = 0;
  // The rows are cards: the background stays plain and each card is filled with
  // tinted(cardColour, option, colors).
  void setTintsCards(bool cards) { _tintsCards = cards; }
  // `fill` with the row's hover and focus tints.
  static QColor tinted(const QColor& fill, const QStyleOptionViewItem& option,
                       const ColorScheme& colors);

 private:
  int _rowHeight;
  bool _tintsCards = false;
};
