/*
 * Shows content in a panel at the bottom of a modal overlay, resized by a handle and closed with
 * an optional value. The height comes from _dragHeight during a drag and from restingHeight()
 * otherwise, and _slide shifts the panel down while it animates in. Changes to these end in
 * layoutPanel(), which alone places the panel. The handle only reports mouse moves and keys; the
 * sheet decides whether a finished drag dismisses it, snaps back or sets a new fraction.
 */
#include "widgets/common/bottom_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

namespace {
constexpr int kSheetMaxWidth = 640;
constexpr int kCorner = 28;
constexpr int kDismissSlack = 48;  // how far below the minimum a drag must end to dismiss
}  // namespace

// The panel's background: the surface with rounded top corners.
class BottomSheetPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // Drawn taller than the widget by one corner, so the bottom rounding falls outside and is
    // clipped away.
    path.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height() + kCorner), kCorner, kCorner);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::instance().colors().surfaceContainerLow);
    p.drawPath(path);
  }
};

// The drag handle: a short pill at the top; draggable with the mouse, Up/Down resize it from the
// keyboard.
class BottomSheetHandle : public QWidget {
 public:
  explicit BottomSheetHandle(BottomSheet* sheet, QWidget* parent) : QWidget(parent), _sheet(sheet) {
    setFixedHeight(36);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = Theme::instance().colors();
    const QRectF pill(width() / 2.0 - 16, 16, 32, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(c.onSurfaceVariant, 0.4));
    p.drawRoundedRect(pill, 2, 2);
    if (hasFocus()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.primary, 2));
      p.drawRoundedRect(pill.adjusted(-6, -6, 6, 6), 8, 8);
    }
  }
  // Global coordinates, because the handle moves with the panel during the drag and local ones
  // would shift under the pointer.
  void mousePressEvent(QMouseEvent* e) override { _lastY = e->globalPosition().y(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const double y = e->globalPosition().y();
    _sheet->dragBy(int(y - _lastY));
    _lastY = y;
  }
  void mouseReleaseEvent(QMouseEvent*) override { _sheet->dragEnded(); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
      // A tenth of the sheet's height per key press; setFraction() keeps it within the limits.
      _sheet->setFraction(_sheet->fraction() + (e->key() == Qt::Key_Up ? 0.1 : -0.1));
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  BottomSheet* _sheet;
  double _lastY = 0;
};

BottomSheet::BottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options)
    : ModalOverlay(context), _options(options), _content(content) {
  auto& o = _options;
  // The order matters: each limit is clamped against those already settled, so std::clamp never
  // gets a lower bound above the upper one. With a maximum of 0.5 and a minimum of 0.7, both the
  // minimum and the initial fraction become 0.5.
  o.maxFraction = std::clamp(o.maxFraction, 0.05, 1.0);
  o.minFraction = std::clamp(o.minFraction, 0.0, o.maxFraction);
  o.initialFraction = std::clamp(o.initialFraction, o.minFraction, o.maxFraction);
  _fraction = o.initialFraction;
  setDismissible(o.dismissible);

  _panel = new BottomSheetPanel(this);
  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _handle = new BottomSheetHandle(this, _panel);
  column->addWidget(_handle);
  _scroll = new QScrollArea(_panel);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidget(content);
  content->setAutoFillBackground(false);
  column->addWidget(_scroll, 1);

  _animation = new QVariantAnimation(this);
  _animation->setDuration(200);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  // _slide is the share of the panel's height still pushed below the bottom edge. The start and
  // end values are set by showModalBottomSheet().
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _slide = v.toDouble();
    layoutPanel();
  });
  retranslate();
}

void BottomSheet::retranslate() {
  _handle->setAccessibleName(AppLocalizations::pair(QStringLiteral("Změnit výšku panelu"),
                                                    QStringLiteral("Resize the sheet")));
  setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Spodní panel"), QStringLiteral("Bottom sheet")));
  _scroll->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Obsah panelu"), QStringLiteral("Sheet content")));
}

void BottomSheet::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  ModalOverlay::changeEvent(event);
}

// Finishes the nearest sheet around `inside`, which may be the sheet itself; outside of any sheet,
// or for null, nothing happens.
void BottomSheet::close(QWidget* inside, QVariant value) {
  for (QWidget* w = inside; w; w = w->parentWidget()) {
    if (auto* sheet = qobject_cast<BottomSheet*>(w)) {
      sheet->finish(std::move(value));
      return;
    }
  }
}

void BottomSheet::setFraction(double fraction) {
  _fraction = std::clamp(fraction, _options.minFraction, _options.maxFraction);
  // A negative _dragHeight means that no drag is under way and the resting height applies.
  _dragHeight = -1;
  layoutPanel();
}

QRect BottomSheet::panelGeometry() const { return _panel->geometry(); }

// The height without a drag. A sheet that fits its content ignores _fraction and takes the handle
// plus the content, up to the maximum: in a height of 800 with a maximum of 0.9, a content of 300
// gives 336, and one of 900 gives 720.
int BottomSheet::restingHeight() const {
  const int byFraction = int(std::round(_fraction * height()));
  if (!_options.fitsContent) return byFraction;
  // The same width as in layoutPanel(), since the height of wrapping content depends on it.
  const int w = std::min(width(), kSheetMaxWidth);
  const int content =
      _content->hasHeightForWidth() ? _content->heightForWidth(w) : _content->sizeHint().height();
  return std::min(_handle->height() + content, int(_options.maxFraction * height()));
}

void BottomSheet::layoutPanel() {
  const int w = std::min(width(), kSheetMaxWidth);
  const int h = _dragHeight >= 0 ? _dragHeight : restingHeight();
  // With a height of 800 and a panel of 400, a _slide of 1 puts the top at 800, just out of sight,
  // 0.5 at 600 and 0 at 400.
  const int y = height() - h + int(_slide * h);
  _panel->setGeometry((width() - w) / 2, y, w, h);
}

QWidget* BottomSheet::initialFocus() {
  // The first control of the content when it has one, else the handle.
  QWidget* next = _content;
  // The focus chain is a ring that also runs through widgets outside the content, so they are
  // skipped and the walk stops once it is back at the content.
  while ((next = next->nextInFocusChain()) && next != _content) {
    if (_content->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled())
      return next;
  }
  return _handle;
}

void BottomSheet::dragBy(int dy) {
  // The first move starts from the resting height, so the panel does not jump. A positive `dy`
  // points down and makes the panel lower.
  if (_dragHeight < 0) _dragHeight = restingHeight();
  _dragHeight = std::clamp(_dragHeight - dy, 0, int(_options.maxFraction * height()));
  layoutPanel();
}

void BottomSheet::dragEnded() {
  // A press and release without a move changes nothing.
  if (_dragHeight < 0) return;
  const int resting = restingHeight();
  // A sheet resting below the minimum fraction is measured from its own height. In a height of 800
  // with a minimum of 0.25, a sheet resting at 136 is dismissed below 88, not below 152.
  const int minHeight = std::min(int(_options.minFraction * height()), resting);
  if (_dragHeight < minHeight - kDismissSlack && isDismissible()) {
    finish(std::nullopt);
    return;
  }
  // The height belongs to the content here, so a drag that does not dismiss springs back.
  if (_options.fitsContent) {
    _dragHeight = -1;
    layoutPanel();
    return;
  }
  // Elsewhere the dragged height stays as a fraction, 300 of 800 being 0.375, raised to the
  // minimum if it is lower. The divisor of at least 1 covers a sheet without height.
  setFraction(double(_dragHeight) / std::max(1, height()));
}

QCoro::Task<std::optional<QVariant>> showModalBottomSheet(QWidget* context, QWidget* content,
                                                          BottomSheetOptions options) {
  auto* sheet = new BottomSheet(context, content, options);
  sheet->open();
  auto* animation = sheet->findChild<QVariantAnimation*>();
  if (animation) {
    // Runs _slide from 1 to 0, so the panel rises from below the bottom edge to its resting place.
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->start();
  }
  return sheet->result();
}
