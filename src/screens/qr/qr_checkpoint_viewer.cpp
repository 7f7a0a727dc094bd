/*
 * Shows a stack of zoomable pictures, one page for each address, and steps between them. Arrow
 * clicks, the left and right keys and a page's swipe signal all end in next() or previous(), which
 * stop at the ends and hand the new index to _show(). Only _show() changes the current index; it
 * also moves the one pair of arrows onto the new page, starts the slide and dims the ends. The
 * slide is just two grabbed images laid over the new page, which is already current while they
 * move.
 */
#include "screens/qr/qr_checkpoint_viewer.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <utility>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"

namespace qr_checkpoint_viewer_detail {

constexpr int kStepMs = 250;

// A step from one picture to its neighbour: both as they were drawn, slid sideways together over
// the new one, which lies ready under it.
class Slide : public QWidget {
 public:
  Slide(QPixmap from, QPixmap to, int direction, QWidget* parent)
      : QWidget(parent), _from(std::move(from)), _to(std::move(to)), _direction(direction) {
    // Presses go through to the page below, so the new picture can be used before the slide is
    // over.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
  }
  void setProgress(double progress) {
    _progress = progress;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // With direction 1, a width of 400 and progress 0.25 the shift is 100: the old picture is
    // drawn at -100 and the new one at 300, edge to edge. With direction -1 they are at 100 and
    // -300.
    const int shift = static_cast<int>(std::lround(_progress * width())) * _direction;
    painter.drawPixmap(-shift, 0, _from);
    painter.drawPixmap(_direction * width() - shift, 0, _to);
  }

 private:
  QPixmap _from;
  QPixmap _to;
  int _direction;
  double _progress = 0;
};

}  // namespace qr_checkpoint_viewer_detail

namespace qcv = qr_checkpoint_viewer_detail;

void QrZoomablePage::mousePressEvent(QMouseEvent* event) {
  // What an earlier press left is dropped first, so only a left press on an unzoomed picture can
  // begin a swipe.
  _swipeFrom.reset();
  if (event->button() == Qt::LeftButton && !isZoomed()) _swipeFrom = event->position();
  ZoomableImageView::mousePressEvent(event);
}

void QrZoomablePage::mouseMoveEvent(QMouseEvent* event) {
  // A zoomed picture is panned; one at its fitted size stays put while the finger swipes.
  if (isZoomed()) ZoomableImageView::mouseMoveEvent(event);
}

void QrZoomablePage::mouseReleaseEvent(QMouseEvent* event) {
  // Taken and cleared in one step, so one press gives at most one swipe.
  const std::optional<QPointF> from = std::exchange(_swipeFrom, std::nullopt);
  ZoomableImageView::mouseReleaseEvent(event);
  if (!from || event->button() != Qt::LeftButton || isZoomed()) return;
  const QPointF moved = event->position() - *from;
  // A drag of 80 to the left and 30 down passes and emits 1. One of 50 sideways is too short, and
  // 80 sideways with 80 down fails as well, since a tie counts as vertical.
  if (std::abs(moved.x()) < kSwipeDistance || std::abs(moved.x()) <= std::abs(moved.y())) return;
  emit swiped(moved.x() < 0 ? 1 : -1);
}

void QrZoomablePage::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click arrives here and not in mousePressEvent(), so _swipeFrom
  // stays empty and the release that follows cannot swipe.
  if (isZoomed()) {
    setZoom(1.0);
  }
  event->accept();
}

QrCheckpointViewer::QrCheckpointViewer(QStringList urls, int start, std::optional<QString> token,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("QrCheckpointViewer"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 16, 8);
  _back = new BackButton(this);
  _back->setIconColor(Qt::white);
  bar->addWidget(_back);
  _title = new QLabel;
  _title->setObjectName(QStringLiteral("qrViewerTitle"));
  _title->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
  bar->addWidget(_title, 1);
  column->addLayout(bar);
  _pager = new QStackedWidget;
  _pager->setObjectName(QStringLiteral("qrViewerPager"));
  for (const QString& url : urls) {
    const MediaRequest request = outside_address::qrPicture.read(url, token);
    auto* page = new QrZoomablePage(request);
    page->setAccessibleName(tr2("Obrázek stanoviště", "Checkpoint picture"));
    _pager->addWidget(page);
    _pages << page;
    connect(page, &QrZoomablePage::swiped, this, [this](int direction) {
      if (direction > 0) {
        next();
      } else {
        previous();
      }
    });
  }
  column->addWidget(_pager, 1);
  // The arrows lie on the picture shown (moved to each page as it comes).
  const auto arrow = [this](const QString& icon, const QString& name, const QString& label) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(makeMaterialIcon(icon, Qt::white, 32));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(48, 48);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(0, 0, 0, 138); "
                       "border-radius: 24px; border: none; }"));
    button->setGraphicsEffect(new QGraphicsOpacityEffect(button));
    return button;
  };
  _prev = arrow(QStringLiteral("chevron_left"), QStringLiteral("qrViewerPrevious"),
                tr2("Předchozí", "Previous"));
  _next =
      arrow(QStringLiteral("chevron_right"), QStringLiteral("qrViewerNext"), tr2("Další", "Next"));
  connect(_prev, &QToolButton::clicked, this, [this] { previous(); });
  connect(_next, &QToolButton::clicked, this, [this] { next(); });
  // A start of 9 among 5 pictures becomes 4. The inner max keeps the upper bound from falling to
  // -1 when there are no pictures, as std::clamp needs low <= high; _show(0) then returns at once.
  _show(std::clamp(start, 0, std::max(0, count() - 1)));
}

QString QrCheckpointViewer::title() const {
  if (count() <= 1) return {};
  return QStringLiteral("%1 / %2").arg(_current + 1).arg(count());
}

void QrCheckpointViewer::next() {
  if (_current < count() - 1) _show(_current + 1);
}

void QrCheckpointViewer::previous() {
  if (_current > 0) _show(_current - 1);
}

void QrCheckpointViewer::_show(int index) {
  if (index < 0 || index >= count()) return;
  // A step still sliding ends where it was going.
  delete _slide;
  const int from = _current;
  // The constructor's call comes before the viewer is visible, so the first page is put in place
  // without a slide.
  const bool slides = isVisible() && from != index && from >= 0 && from < count();
  QPixmap before;
  if (slides) {
    // The arrows are children of the old page and would otherwise be grabbed into its picture and
    // slide away with it.
    for (QToolButton* button : {_prev, _next}) button->hide();
    before = _pages[from]->grab();
  }
  _current = index;
  _pager->setCurrentIndex(index);
  for (QToolButton* button : {_prev, _next}) {
    // A new parent hides the button and puts it at the corner, hence the placing and showing
    // below. If the page is already the parent nothing changes, so hide() is still needed to keep
    // the arrows out of the second grab.
    button->setParent(_pages[index]);
    button->hide();
  }
  _placeArrows();
  if (slides) {
    auto* slide =
        new qcv::Slide(before, _pages[index]->grab(), index > from ? 1 : -1, _pages[index]);
    // The pointer turns null once the slide has deleted itself, so the delete at the start of the
    // next step then does nothing.
    _slide = slide;
    slide->show();
    // Owned by the slide: when a new step deletes the slide early, its animation goes too.
    auto* step = new QVariantAnimation(slide);
    step->setDuration(qcv::kStepMs);
    step->setStartValue(0.0);
    step->setEndValue(1.0);
    step->setEasingCurve(QEasingCurve::InOutCubic);
    connect(step, &QVariantAnimation::valueChanged, slide,
            [slide](const QVariant& value) { slide->setProgress(value.toDouble()); });
    // Deleted later, not at once, because the sender of this signal is a child of the slide.
    connect(step, &QVariantAnimation::finished, slide, &QObject::deleteLater);
    step->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // The arrows stay in place above the sliding pictures.
  for (QToolButton* button : {_prev, _next}) {
    button->setVisible(count() > 1);
    button->raise();
  }
  _title->setText(title());
  _title->setVisible(count() > 1);
  // The ends are dimmed and take no taps; the dimming fades in.
  const auto dim = [](QToolButton* button, bool enabled) {
    const bool was = button->isEnabled();
    button->setEnabled(enabled);
    auto* effect = static_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    // A fade still running would go on writing over the opacity set here.
    for (auto* running : effect->findChildren<QPropertyAnimation*>()) running->stop();
    const double opacity = enabled ? 0.8 : 0.2;
    if (was == enabled || !button->isVisible()) {
      effect->setOpacity(opacity);
      return;
    }
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(200);
    // No start value is given, so the fade begins at the opacity the effect has now.
    fade->setEndValue(opacity);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  };
  dim(_prev, _current > 0);
  dim(_next, _current < count() - 1);
}

void QrCheckpointViewer::keyPressEvent(QKeyEvent* event) {
  // Repeats of a held key are swallowed, so one press makes one step.
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Left) {
    previous();
  } else if (event->key() == Qt::Key_Right) {
    next();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void QrCheckpointViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

void QrCheckpointViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeArrows();
}

void QrCheckpointViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _placeArrows();
  // The left and right keys need the keyboard focus to be here, so it is taken each time the
  // viewer is shown.
  setFocus(Qt::OtherFocusReason);
}

void QrCheckpointViewer::_placeArrows() {
  // The pages fill the pager.
  const QRect area(QPoint(0, 0), _pager->size());
  const int y = area.center().y() - _prev->height() / 2;
  _prev->move(area.left() + 8, y);
  // right() is the last pixel inside, hence the + 1: in a pager 800 wide the arrow sits at 744 and
  // ends 8 pixels before the edge.
  _next->move(area.right() - 8 - _next->width() + 1, y);
  _prev->raise();
  _next->raise();
}
