#pragma once
// Lays its items out in lines, left to right, starting a new line when the next item would not fit
// the width, so a row of chips wraps in a narrow window instead of widening its card. Items keep
// their size hints (an item wider than the whole width gets a line of its own, cut to the width);
// `spacing()` is the gap both between items and between lines. The height follows the width
// (heightForWidth), so the boxes and scroll areas around it grow by the lines it needs.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items within `rect` (only when `apply`) and answers the height they take.
  int _arrange(const QRect& rect, bool apply) const;
  int _gap() const;

  QList<QLayoutItem*> _items;
};
