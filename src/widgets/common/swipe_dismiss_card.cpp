/*
 * Slides a content widget sideways over a painted background and, once a dismissal is confirmed,
 * hides the card. Mouse events go through _swipe and animation steps through _animation; both end
 * in setOffset, so _offset is the one position that drawing and layout use. A release past the
 * threshold and the Delete key both lead to requestDismiss, which starts the coroutine
 * confirmAndFinish. _confirming is set from there until the answer arrives and keeps a second
 * request out.
 */
#include "widgets/common/swipe_dismiss_card.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

SwipeDismissCard::SwipeDismissCard(QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content) {
  _content->setParent(this);
  // Named by what it shows until the owner gives a better name.
  QStringList texts;
  // Labels without text are left out: "Milk", "" and "2 l" give "Milk, 2 l".
  for (const QLabel* label : _content->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  setAccessibleName(texts.join(QStringLiteral(", ")));
  // Without focus the card would get no key events, and Delete would not work.
  setFocusPolicy(Qt::StrongFocus);
  _animation = new QVariantAnimation(this);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setOffset(v.toInt()); });
  retranslate();
}

void SwipeDismissCard::retranslate() {
  setAccessibleDescription(AppLocalizations::pair(QStringLiteral("Klávesou Delete odstraníte"),
                                                  QStringLiteral("Press Delete to remove")));
}

void SwipeDismissCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void SwipeDismissCard::setDirections(bool endToStart, bool startToEnd) {
  _endToStart = endToStart;
  _startToEnd = startToEnd;
  // The gesture needs the directions for dragging; the copies above serve keyPressEvent.
  _swipe.setDirections(endToStart, startToEnd);
}

// The card has no layout, so it passes on its content's size answers; otherwise a surrounding
// layout would not know how much room the content needs.
QSize SwipeDismissCard::sizeHint() const { return _content->sizeHint(); }
QSize SwipeDismissCard::minimumSizeHint() const { return _content->minimumSizeHint(); }
bool SwipeDismissCard::hasHeightForWidth() const { return _content->hasHeightForWidth(); }
int SwipeDismissCard::heightForWidth(int width) const { return _content->heightForWidth(width); }

void SwipeDismissCard::resizeEvent(QResizeEvent*) {
  // Keeps the offset, so a resize in the middle of a swipe does not make the content jump.
  _content->setGeometry(_offset, 0, width(), height());
}

void SwipeDismissCard::setOffset(int offset) {
  _offset = offset;
  // The content keeps its full width and is clipped at the card's edge instead of shrinking.
  _content->setGeometry(_offset, 0, width(), height());
  update();
}

void SwipeDismissCard::animateTo(int offset, bool spring) {
  _animation->stop();
  // Starting from the present offset lets a new movement take over from an interrupted one without
  // a jump.
  _animation->setStartValue(_offset);
  _animation->setEndValue(offset);
  _animation->setDuration(spring ? 260 : 160);
  // OutBack runs a little past its end before settling, so a card returning from -100 has a small
  // positive offset for a moment.
  _animation->setEasingCurve(spring ? QEasingCurve::OutBack : QEasingCurve::OutCubic);
  _animation->start();
}

void SwipeDismissCard::paintEvent(QPaintEvent*) {
  if (_offset == 0) return;
  // Behind the card: the error colour and a delete icon on the side the swipe uncovers.
  QPainter p(this);
  const auto& c = Theme::instance().colors();
  paintSwipeBackground(p, rect(), _offset, c.errorContainer, QStringLiteral("delete"),
                       c.onErrorContainer, 12);
}

void paintSwipeBackground(QPainter& painter, const QRect& rect, int offset, const QColor& fill,
                          QString icon, const QColor& iconColor, qreal radius) {
  // The painter belongs to the caller, so its state is put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect), radius, radius);
  painter.fillPath(path, fill);
  const int side = 24;
  // Content moved left uncovers the right edge. In a rect from 0 to 299 the icon then starts at
  // 299 - 48 = 251; moved right, it starts at 24.
  const int x = offset < 0 ? rect.right() - 24 - side : rect.left() + 24;
  paintMaterialIcon(painter, icon, QRectF(x, rect.top() + (rect.height() - side) / 2.0, side, side),
                    iconColor);
  painter.restore();
}

void SwipeDismissCard::mousePressEvent(QMouseEvent* event) {
  if (_confirming || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A press can catch the card while it springs back: the animation stops and the drag goes on
  // from the offset reached.
  _animation->stop();
  _swipe.press(event->position().x(), _offset);
}

void SwipeDismissCard::mouseMoveEvent(QMouseEvent* event) {
  if (!_swipe.isActive()) return QWidget::mouseMoveEvent(event);
  if (const std::optional<int> offset = _swipe.move(event->position().x())) setOffset(*offset);
}

void SwipeDismissCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!_swipe.isActive()) return QWidget::mouseReleaseEvent(event);
  if (_swipe.release(_offset, width()) == HorizontalSwipe::Release::past) {
    // The sign of the offset gives the direction: -150 is a swipe towards the start.
    requestDismiss(_offset < 0 ? DismissDirection::EndToStart : DismissDirection::StartToEnd);
  } else {
    animateTo(0, true);
  }
}

void SwipeDismissCard::keyPressEvent(QKeyEvent* event) {
  // With both directions allowed, Delete counts as end to start. With neither allowed, the key
  // goes on to the base class.
  if (event->key() == Qt::Key_Delete && !_confirming && (_endToStart || _startToEnd)) {
    requestDismiss(_endToStart ? DismissDirection::EndToStart : DismissDirection::StartToEnd);
    return;
  }
  QWidget::keyPressEvent(event);
}

void SwipeDismissCard::requestDismiss(DismissDirection direction) {
  if (_confirming) return;
  _confirming = true;
  // The content slides out completely while the answer is awaited, to -300 for a card 300 wide
  // going towards the start.
  animateTo(direction == DismissDirection::EndToStart ? -width() : width(), false);
  spawn(confirmAndFinish(direction), QStringLiteral("SwipeDismissCard"), ErrorKind::caught);
}

QCoro::Task<void> SwipeDismissCard::confirmAndFinish(DismissDirection direction) {
  // The card may be deleted during the wait, so after it members are reached only through this
  // pointer, once it has been checked.
  QPointer<SwipeDismissCard> self(this);
  // A copy in this frame: a confirmation written as a capturing lambda coroutine keeps its captures
  // in the callable, which must outlive the wait even when the card goes away meanwhile.
  const Confirm confirm = _confirm;
  bool yes = true;
  std::exception_ptr failure;
  if (confirm) {
    try {
      yes = co_await confirm(direction);
    } catch (...) {
      // A failed confirmation keeps the card: losing a record to an error would be worse.
      yes = false;
      // Kept until the card has been put back, then rethrown into the task at the end.
      failure = std::current_exception();
    }
  }
  if (self) {
    // Cleared before the signals, so a slot may request a dismissal again.
    self->_confirming = false;
    if (yes) {
      // A quick yes can arrive while the slide is still running.
      self->_animation->stop();
      self->hide();
      // Emitted last: a slot may delete the card, and nothing after this touches it.
      emit self->dismissed(direction);
    } else {
      self->animateTo(0, true);
      emit self->restored();
    }
  }
  if (failure) std::rethrow_exception(failure);
}
