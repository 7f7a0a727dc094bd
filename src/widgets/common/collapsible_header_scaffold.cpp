#include "widgets/common/collapsible_header_scaffold.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/common/back_button.h"
#include "widgets/common/theme.h"

namespace {
// A scroll area whose viewport starts below the pinned toolbar.
class PinnedScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  using QScrollArea::setViewportMargins;
};

// The room a header action takes: 48 for an icon button, its own width for a wider view (a
// button with a count beside its icon, or a row of buttons given as one view).
int headerActionWidth(const QWidget* action) {
  return std::max({CollapsibleHeaderScaffold::kActionWidth, action->sizeHint().width(),
                   action->minimumWidth()});
}

// The actions stand 48 high, centred in the toolbar row.
constexpr int kActionsTop = (CollapsibleHeaderScaffold::kToolbarHeight - 48) / 2;
constexpr int kActionsBottom = kActionsTop + 48;
}  // namespace

class CollapsibleHeaderScaffold::Header : public QWidget {
 public:
  explicit Header(CollapsibleHeaderScaffold* owner) : QWidget(owner), _owner(owner) {}

 protected:
  // An action whose size hint changed (a longer count, a retranslated text) is placed again.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) _owner->relayout();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& c = Theme::instance().colors();
    // Flat while expanded; the surface container once the body scrolls under it.
    p.fillRect(rect(), Theme::blend(c.surface, c.surfaceContainer, _owner->collapse()));
  }

 private:
  CollapsibleHeaderScaffold* _owner;
};

CollapsibleHeaderScaffold::CollapsibleHeaderScaffold(const QString& title, QWidget* body,
                                                     QWidget* parent)
    : QWidget(parent) {
  auto* scroll = new PinnedScrollArea(this);
  _scroll = scroll;
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _content = new QWidget();
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, kExpandedHeight - kToolbarHeight, 0, 0);
  column->setSpacing(0);
  _scroll->setWidget(_content);
  scroll->setViewportMargins(0, kToolbarHeight, 0, 0);
  connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &CollapsibleHeaderScaffold::relayout);

  _header = new Header(this);
  // The header lies over the top of the scrolling content, which passes under it as it collapses.
  _header->setProperty("overlay", true);
  _title = new QLabel(_header);
  _title->setTextFormat(Qt::PlainText);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  _title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

  _back = new BackButton(_header);
  connect(_back, &QToolButton::clicked, this, &CollapsibleHeaderScaffold::backRequested);
  // The navigator sets the button itself; the title's padding follows it.
  connect(_back, &BackButton::canGoBackChanged, this, [this](bool canGoBack) {
    _canGoBack = canGoBack;
    relayout();
  });

  setTitle(title);
  if (body) setBody(body);
}

PullToRefresh* CollapsibleHeaderScaffold::setOnRefresh(PullToRefresh::Refresh refresh) {
  if (!_pull) {
    _pull = new PullToRefresh(_scroll, this);
    _pull->show();
    relayout();
  }
  _pull->setOnRefresh(std::move(refresh));
  return _pull;
}

void CollapsibleHeaderScaffold::setTitle(const QString& title) {
  _titleText = title;
  setAccessibleName(title);
  _scroll->setAccessibleName(title);
  relayout();
}

QString CollapsibleHeaderScaffold::title() const { return _titleText; }

void CollapsibleHeaderScaffold::setBody(QWidget* body) {
  if (_body) _body->deleteLater();
  _body = body;
  static_cast<QVBoxLayout*>(_content->layout())->addWidget(body, 1);
}

void CollapsibleHeaderScaffold::setLeading(QWidget* leading) {
  if (_leading) _leading->deleteLater();
  _leading = leading;
  if (leading) {
    leading->setParent(_header);
    leading->show();
  }
  relayout();
}

void CollapsibleHeaderScaffold::setActions(const QList<QWidget*>& actions) {
  for (auto& action : _actions) {
    if (action) action->deleteLater();
  }
  _actions.clear();
  for (QWidget* action : actions) {
    // An icon button takes the whole 48-high slot: its focus ring is a circle, not a rounded
    // square.
    if (qobject_cast<QToolButton*>(action)) action->setProperty("headerAction", true);
    action->setParent(_header);
    action->show();
    _actions.append(action);
  }
  relayout();
}

void CollapsibleHeaderScaffold::setFloatingActionButton(QWidget* button) {
  if (_fab) _fab->deleteLater();
  _fab = button;
  if (_fab) _fab->setProperty("overlay", true);  // floats over the content's corner
  // The end of the content can scroll clear of the button: the last tile or row, and the badge at
  // its end, are never left under it.
  QMargins margins = _content->layout()->contentsMargins();
  margins.setBottom(button ? kFloatingButtonClearance : 0);
  _content->layout()->setContentsMargins(margins);
  if (button) {
    button->setParent(this);
    button->show();
  }
  relayout();
}

void CollapsibleHeaderScaffold::setTitleEndPadding(std::optional<double> padding) {
  _titleEndPadding = padding;
  relayout();
}

void CollapsibleHeaderScaffold::setCanGoBack(bool canGoBack) {
  _back->setCanGoBack(canGoBack);
  _canGoBack = canGoBack;
  relayout();
}

QMargins CollapsibleHeaderScaffold::titlePadding() const {
  const int start = (_leading || _canGoBack) ? 64 : 16;
  int end = 16;
  if (_titleEndPadding) {
    end = int(*_titleEndPadding);
  } else if (!_actions.isEmpty()) {
    // Below the toolbar row the title passes under no action: 48 a piece is room enough, and a
    // row of buttons given as one view does not cut a title that has the whole line to itself.
    // Once the title rises into the row, every action keeps the room it takes.
    const bool inToolbarRow = titleTop(QFontMetrics(titleFont()), headerHeight()) < kActionsBottom;
    end = 16;
    for (const auto& action : _actions) {
      end += action && inToolbarRow ? headerActionWidth(action) : kActionWidth;
    }
  }
  return QMargins(start, 0, end, kTitleBottomPadding);
}

QFont CollapsibleHeaderScaffold::titleFont() const {
  QFont font = Theme::font(TextStyle::TitleLarge);
  font.setPixelSize(int(std::round(font.pixelSize() * titleScale())));
  return font;
}

QFont CollapsibleHeaderScaffold::expandedTitleFont() {
  QFont font = Theme::font(TextStyle::TitleLarge);
  font.setPixelSize(int(std::round(font.pixelSize() * kExpandedTitleScale)));
  return font;
}

QFont CollapsibleHeaderScaffold::fittedTitleFont(QFont font, int minPixels, const QString& text,
                                                 int available) {
  const int largest = font.pixelSize();
  if (largest <= minPixels) return font;
  // Every size measured loads a font of its own (a font configuration match and a face), the
  // most expensive part of building a page. A text's width grows about in proportion to the size:
  // the size that proportion gives is measured first, then the ones next to it until the largest
  // that fits is found, rather than every size on the way down from the largest.
  const auto widthAt = [&font, &text](int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).horizontalAdvance(text);
  };
  const int full = widthAt(largest);
  if (full <= available) {
    font.setPixelSize(largest);
    return font;
  }
  // Nothing fits a line of no room (a page not laid out yet): the smallest size, unmeasured.
  int pixels = available <= 0
                   ? minPixels
                   : std::clamp(int(qint64(largest) * available / full), minPixels, largest - 1);
  if (available > 0 && widthAt(pixels) <= available) {
    while (pixels + 1 < largest && widthAt(pixels + 1) <= available) ++pixels;
  } else {
    while (pixels > minPixels && widthAt(pixels) > available) --pixels;
  }
  font.setPixelSize(pixels);
  return font;
}

int CollapsibleHeaderScaffold::titleTop(const QFontMetrics& metrics, int headerHeight) {
  return headerHeight - kTitleBottomPadding - metrics.height() + metrics.descent() / 2;
}

int CollapsibleHeaderScaffold::headerHeight() const {
  const int scrolled = _scroll->verticalScrollBar()->value();
  return std::max(kToolbarHeight, kExpandedHeight - scrolled);
}

double CollapsibleHeaderScaffold::collapse() const {
  return double(kExpandedHeight - headerHeight()) / (kExpandedHeight - kToolbarHeight);
}

void CollapsibleHeaderScaffold::resizeEvent(QResizeEvent*) { relayout(); }

bool CollapsibleHeaderScaffold::event(QEvent* event) {
  // The floating button changed its size hint (a speed dial opening): it keeps its corner.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

void CollapsibleHeaderScaffold::relayout() {
  const int h = headerHeight();
  if (_pull) {
    _pull->setGeometry(rect());
    _pull->setTopInset(h);
  } else {
    _scroll->setGeometry(rect());
  }
  _header->setGeometry(0, 0, width(), h);
  _header->raise();
  _header->update();

  // The toolbar row: leading at the start, actions at the end, each 48 high and centred in the 56
  // row, 48 wide or as wide as it asks to be.
  const bool autoBack = !_leading && _canGoBack;
  _back->setVisible(autoBack);
  if (QWidget* leading = _leading ? _leading.data() : (autoBack ? _back : nullptr)) {
    const QSize size = leading->sizeHint().boundedTo(QSize(56, 48)).expandedTo(QSize(48, 48));
    leading->setGeometry(4, (kToolbarHeight - size.height()) / 2, size.width(), size.height());
  }
  int x = width() - 4;
  for (int i = int(_actions.size()) - 1; i >= 0; --i) {
    if (!_actions[i]) continue;
    const int w = headerActionWidth(_actions[i]);
    x -= w;
    _actions[i]->setGeometry(x, kActionsTop, w, 48);
  }

  const QMargins padding = titlePadding();
  const int available = std::max(0, width() - padding.left() - padding.right());
  // A title too long for the line at its enlarged size is drawn smaller, down to its collapsed
  // size, before it is cut: a narrow window keeps "Correspondence games" whole.
  const QFont font = fittedTitleFont(titleFont(), Theme::font(TextStyle::TitleLarge).pixelSize(),
                                     _titleText, available);
  _title->setFont(font);
  const QFontMetrics fm(font);
  _title->setText(fm.elidedText(_titleText, Qt::ElideRight, available));
  _title->setToolTip(_title->text() != _titleText ? _titleText : QString());
  _title->setGeometry(padding.left(), titleTop(fm, h), available, fm.height());

  if (_fab) {
    const QSize size = _fab->sizeHint().expandedTo(QSize(56, 56));
    _fab->setGeometry(width() - 16 - size.width(), height() - 16 - size.height(), size.width(),
                      size.height());
    _fab->raise();
  }
}
