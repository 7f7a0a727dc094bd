/*
 * Shows one short message at the bottom centre of a window. showSnackBar asks SnackBarHost::of for
 * the window's host, and show puts a new bar in it, sizes it through place and starts the timer
 * that ends in hideCurrent. The host's _current and _timer go together: a bar on screen has a
 * running timer, and both are dropped together. Resizes of the window arrive through the event
 * filter and lead to place again, while a change of theme reaches the bar itself through
 * updateColors.
 */
#include "widgets/common/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "widgets/common/theme.h"

namespace {
// The gap between the painted bar and the window's edges. The room for the shadow lies inside this
// gap, so place uses kMargin - kShadow, which is 10.
constexpr int kMargin = 16;
constexpr int kSnackBarMaxWidth = 640;
constexpr int kShadow = 6;  // room around the bar for its soft shadow
}  // namespace

SnackBar::SnackBar(SnackBarOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  // The painted bar starts kShadow inside the widget, so each margin adds that: 22 on the left
  // leaves 16 between the bar's edge and its content.
  row->setContentsMargins(kShadow + 16, kShadow + 6,
                          kShadow + (_options.actionLabel.isEmpty() ? 16 : 8), kShadow + 6);
  row->setSpacing(8);
  if (!_options.icon.isEmpty()) {
    _icon = new QLabel(this);
    _icon->setFixedSize(_options.iconSize, _options.iconSize);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
  }
  _label = new QLabel(_options.text, this);
  _label->setTextFormat(Qt::PlainText);  // messages often carry server text
  _label->setWordWrap(true);
  _label->setFont(Theme::font(TextStyle::BodyMedium));
  _label->setMinimumHeight(36);
  _label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  row->addWidget(_label, 1);
  if (!_options.actionLabel.isEmpty()) {
    _actionButton = new QPushButton(_options.actionLabel, this);
    _actionButton->setProperty("variant", "text");
    _actionButton->setAccessibleName(_options.actionLabel);
    // The bar only passes the click on; the host hides the bar and runs the action.
    connect(_actionButton, &QPushButton::clicked, this, &SnackBar::actionTriggered);
    row->addWidget(_actionButton, 0, Qt::AlignVCenter);
  }
  setAccessibleName(_options.text);
  setAccessibleDescription(_options.text);
  // Must come after the label is made, because updateColors uses _label unchecked. It also gives
  // the icon label its first pixmap.
  updateColors();
  connect(&Theme::instance(), &Theme::changed, this, &SnackBar::updateColors);
}

QColor SnackBar::backgroundColor() const {
  const auto& c = Theme::instance().colors();
  if (_options.variant == SnackBarVariant::Error) return c.red700;
  if (_options.variant == SnackBarVariant::Success) return c.green700;
  // Darker than orange 700, so that white text reads on it.
  if (_options.variant == SnackBarVariant::Warning) return QColor(0xC4, 0x3E, 0x00);
  return c.inverseSurface;
}

void SnackBar::updateColors() {
  const auto& c = Theme::instance().colors();
  const bool coloured = _options.variant != SnackBarVariant::Plain;
  const QColor fg = coloured ? QColor(Qt::white) : c.onInverseSurface;
  _label->setStyleSheet(QStringLiteral("color: %1;").arg(fg.name()));
  // The colour is drawn into the pixmap, so a change of theme needs a new one.
  if (_icon)
    _icon->setPixmap(materialIconPixmap(_options.icon, _options.iconSize, fg, devicePixelRatioF()));
  if (_actionButton) {
    const QColor action = coloured ? QColor(Qt::white) : c.inversePrimary;
    _actionButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; } QPushButton:focus { border-color: %1; }")
            .arg(action.name()));
  }
  update();
}

void SnackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // Six faint layers from the widest to the narrowest lie over each other, so the shadow is
  // darkest next to the bar. Each is moved 2 down, as if lit from above.
  for (int i = kShadow; i > 0; --i) {
    QColor shadow(0, 0, 0, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(bar.adjusted(-i, -i + 2, i, i + 2), 4 + i, 4 + i);
  }
  p.setBrush(backgroundColor());
  p.drawRoundedRect(bar, 4, 4);
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
  QWidget* window = context->window();
  // Direct children only: a dialog parented to this window may have a host of its own deeper down,
  // and a deeper search could return that one.
  if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly))
    return host;
  return new SnackBarHost(window);
}

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("SnackBarHost"));
  setAttribute(Qt::WA_TranslucentBackground);
  _timer.setSingleShot(true);
  connect(&_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
  window->installEventFilter(this);
  // Hidden explicitly, so that showing the window does not show an empty host with it.
  QWidget::hide();
}

SnackBar* SnackBarHost::show(SnackBarOptions options) {
  if (_current) {
    // Unlike hideCurrent, a replacement leaves the host visible and does not emit hidden, so
    // listeners may get shown twice in a row.
    _timer.stop();
    _current->hide();
    _current->deleteLater();
    _current = nullptr;
  }
  // Read before the options are moved into the bar.
  const auto duration = options.duration;
  auto* bar = new SnackBar(std::move(options), this);
  _current = bar;
  connect(bar, &SnackBar::actionTriggered, this, [this, bar] {
    // Copied out first, since hideCurrent gives the bar up for deletion. Hiding comes before the
    // action because the action may show another snack bar, which a later hideCurrent would close.
    auto action = bar->options().action;
    hideCurrent();
    if (action) action();
  });
  bar->show();
  place();
  // Qualified because show(SnackBarOptions) hides the inherited show().
  QWidget::show();
  raise();
  _timer.start(duration);
  emit shown(bar);
  return bar;
}

void SnackBarHost::hideCurrent() {
  _timer.stop();
  if (!_current) return;
  _current->hide();
  // Deleted later, not at once: when the action was pressed, the bar's own click signal is still
  // running.
  _current->deleteLater();
  _current = nullptr;
  QWidget::hide();
  emit hidden();
}

void SnackBarHost::place() {
  QWidget* window = parentWidget();
  if (!window || !_current) return;
  // A window 400 wide gives 380, so the painted bar is 368 with 16 free on both sides. A window
  // 1000 wide gives the cap of 652, a painted bar of 640.
  const int width =
      std::min(window->width() - 2 * (kMargin - kShadow), kSnackBarMaxWidth + 2 * kShadow);
  // The wrapped label makes the height depend on the width; the size hint serves when the layout
  // gives no such height.
  const int height = _current->heightForWidth(width) > 0 ? _current->heightForWidth(width)
                                                         : _current->sizeHint().height();
  setGeometry((window->width() - width) / 2, window->height() - (kMargin - kShadow) - height, width,
              height);
  _current->setGeometry(0, 0, width, height);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

SnackBar* showSnackBar(QWidget* context, const QString& text, SnackBarVariant variant) {
  SnackBarOptions options;
  options.text = text;
  options.variant = variant;
  return SnackBarHost::of(context)->show(std::move(options));
}
