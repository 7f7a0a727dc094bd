/*
 * Lays out a single child inside a page: the padding comes off first, then the width is capped and
 * the rest is split evenly left and right. AdaptivePage holds the settings, and its private layout
 * reads them anew through effectivePadding() and maxContentWidth() in each size or geometry
 * request, so nothing has to be copied when they change. addCentredScrollingColumn() puts such a
 * page in a scroll area and hands back the column inside it.
 */
#include "widgets/common/adaptive_page.h"

#include <QFrame>
#include <QScrollArea>

#include "widgets/common/adaptive_breakpoints.h"

// Places the one child: padded, top-centred, at most the maximum content width.
class AdaptivePageLayout : public QLayout {
 public:
  explicit AdaptivePageLayout(AdaptivePage* page) : QLayout(page), _page(page) {}
  ~AdaptivePageLayout() override { delete _item; }

  // The layout owns one item, so a second one replaces and deletes the first.
  void addItem(QLayoutItem* item) override {
    delete _item;
    _item = item;
  }
  int count() const override { return _item ? 1 : 0; }
  QLayoutItem* itemAt(int index) const override { return index == 0 ? _item : nullptr; }
  QLayoutItem* takeAt(int index) override {
    if (index != 0) return nullptr;
    QLayoutItem* item = _item;
    _item = nullptr;
    return item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
  bool hasHeightForWidth() const override { return _item && _item->hasHeightForWidth(); }
  // Takes the same padding and width cap as setGeometry(), so the height reported fits the width
  // given. It needs an item, which hasHeightForWidth() checks.
  int heightForWidth(int width) const override {
    const QMargins m = _page->effectivePadding();
    const int inner = std::min(width - m.left() - m.right(), _page->maxContentWidth());
    return _item->heightForWidth(std::max(0, inner)) + m.top() + m.bottom();
  }
  QSize sizeHint() const override { return grow(_item ? _item->sizeHint() : QSize()); }
  QSize minimumSize() const override { return grow(_item ? _item->minimumSize() : QSize()); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    if (!_item) return;
    const QRect inner = rect.marginsRemoved(_page->effectivePadding());
    // At 1300 wide with a padding of 32, inner is 1236, the child gets 1200 and starts at 32 + 18
    // = 50.
    const int width = std::min(inner.width(), _page->maxContentWidth());
    int height = inner.height();
    // A child that knows its height for a width and does not expand vertically keeps that height
    // at the top; others fill the page.
    if (_item->hasHeightForWidth() && !(_item->expandingDirections() & Qt::Vertical)) {
      height = std::min(height, _item->heightForWidth(width));
    }
    _item->setGeometry(QRect(inner.x() + (inner.width() - width) / 2, inner.y(), width, height));
  }

 private:
  QSize grow(QSize size) const {
    const QMargins m = _page->effectivePadding();
    return size.grownBy(m);
  }

  AdaptivePage* _page;
  QLayoutItem* _item = nullptr;
};

AdaptivePage::AdaptivePage(QWidget* child, int maxContentWidth, QWidget* parent)
    : QWidget(parent), _child(child), _maxContentWidth(maxContentWidth) {
  auto* layout = new AdaptivePageLayout(this);
  layout->addWidget(child);
}

void AdaptivePage::setPadding(std::optional<QMargins> padding) {
  _padding = padding;
  if (layout()) layout()->invalidate();
}

QMargins AdaptivePage::effectivePadding() const {
  // Explicit margins of zero still count as set; only an empty optional falls back to the window.
  if (_padding) return *_padding;
  const int horizontal = int(AdaptiveBreakpoints::of(this).horizontalPadding());
  return QMargins(horizontal, 0, horizontal, 0);
}

QVBoxLayout* addCentredScrollingColumn(QBoxLayout* outer, QWidget* page, int maxContentWidth,
                                       int stretch) {
  auto* scroll = new QScrollArea(page);
  // The page grows with the viewport, which gives the column's stretches room to share.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, stretch);
  auto* columnHost = new QWidget(scroll);
  // The column fills the height, so that its stretches centre the content.
  columnHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* adaptive = new AdaptivePage(columnHost, maxContentWidth, scroll);
  adaptive->setPadding(QMargins(24, 24, 24, 24));
  scroll->setWidget(adaptive);
  auto* column = new QVBoxLayout(columnHost);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  return column;
}
