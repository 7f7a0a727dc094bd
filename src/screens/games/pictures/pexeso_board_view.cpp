/*
 * Draws the cards of a memory game and reports presses as card indexes through a callback.
 * setState copies the state, starts a turn for each card whose side changed and asks for pictures
 * not yet held. The turns write _flip and request repaints, and painting reads _flip rather than
 * isFaceUp, so a card is shown mid-turn. Painting and hit testing share cardRect, which keeps
 * presses in line with what is drawn.
 */
#include "screens/games/pictures/pexeso_board_view.h"

#include <QCoro/QCoroTask>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>
#include <cmath>

#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr qreal kPexesoGap = 4;
constexpr int kPexesoFlipMs = 280;

// Parameters are taken by value because the coroutine can outlive the call that started it. The
// view may be destroyed during the wait, so it is tested after the co_await.
QCoro::Task<void> pexesoFetchImage(QPointer<PexesoBoardView> view, QString file,
                                   std::function<void(QPointer<PexesoBoardView>, QImage)> done) {
  const QImage image = co_await LabelImageService::fetchImage(file);
  if (view) done(view, image);
}

}  // namespace

PexesoBoardView::PexesoBoardView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("pexesoBoard"));
  setMinimumSize(120, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Pexeso"));
}

void PexesoBoardView::setState(const PexesoState* state) {
  // Fresh cards take their side without turning: there is no state, none was held before, or the
  // count differs, as from 16 to 24 cards. A new deal of the same count is not fresh, so its cards
  // turn from where the same ids last stood.
  const bool fresh = !state || !_hasState || state->cards.size() != _state.cards.size();
  _hasState = state != nullptr;
  _state = state ? *state : PexesoState();
  if (fresh) {
    // An old animation left running would keep writing _flip under an id that may now belong to
    // another card.
    qDeleteAll(_animations);
    _animations.clear();
    _flip.clear();
    _cursor = 0;
  }
  for (const PexesoCard& card : _state.cards) {
    const qreal target = card.isFaceUp ? 1.0 : 0.0;
    if (fresh) {
      _flip[card.id] = target;  // a card dealt or restored face up starts at its face
    } else if (_flip.value(card.id) != target) {
      // A reference into the hash, so an animation made here is kept for the card's later turns
      // and connected once.
      QVariantAnimation*& animation = _animations[card.id];
      if (!animation) {
        animation = new QVariantAnimation(this);
        animation->setDuration(kPexesoFlipMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        const int id = card.id;
        connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant& v) {
          _flip[id] = v.toReal();
          update();
        });
      }
      // Restarting from the current position avoids a jump: a card at 0.6 that must turn back runs
      // from 0.6 to 0.
      animation->stop();
      animation->setStartValue(_flip.value(card.id));
      animation->setEndValue(target);
      animation->start();
    }
    // Nothing removes a file from _failed, so this view does not ask for it again.
    if (!_images.contains(card.imageFile) && !_failed.contains(card.imageFile))
      _fetch(card.imageFile);
  }
  update();
}

void PexesoBoardView::_fetch(const QString& file) {
  // Cards sharing a picture, or a later state, may ask again before it arrives; one request serves
  // them.
  if (_loading.contains(file)) return;
  _loading.insert(file);
  spawn(pexesoFetchImage(this, file,
                         [file](QPointer<PexesoBoardView> view, QImage image) {
                           view->_loading.remove(file);
                           if (image.isNull()) {
                             view->_failed.insert(file);
                           } else {
                             view->_images.insert(file, image);
                           }
                           view->update();
                         }),
        QStringLiteral("PexesoBoardView.fetch"), ErrorKind::caught);
}

// Indexes run row by row in the largest grid of the variant's aspect inside an 8 pixel margin.
// With 4 columns and 4 rows in a 416×316 widget, the grid is 300×300 from (58, 8) and a card is
// (300 − 3 × 4) / 4 = 72 wide; index 5 starts at (134, 84).
QRectF PexesoBoardView::cardRect(int index) const {
  const PexesoVariantInfo& info = pexesoVariantInfo(_state.variant);
  const int columns = info.columns, rows = info.rows;
  const qreal aspect = qreal(columns) / rows;
  QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
  QSizeF size = area.size();
  if (size.width() / size.height() > aspect) {
    size.setWidth(size.height() * aspect);
  } else {
    size.setHeight(size.width() / aspect);
  }
  const QRectF grid(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
  const qreal w = (grid.width() - kPexesoGap * (columns - 1)) / columns;
  const qreal h = (grid.height() - kPexesoGap * (rows - 1)) / rows;
  const int column = index % columns, row = index / columns;
  return QRectF(grid.left() + column * (w + kPexesoGap), grid.top() + row * (h + kPexesoGap), w, h);
}

// The cursor stops at the edges instead of wrapping. Ten cards in 4 columns make (10 + 3) / 4 = 3
// rows; down from index 7 gives 11, cut to 9, the last card.
void PexesoBoardView::moveCursor(int dx, int dy) {
  if (_state.cards.isEmpty()) return;
  const int columns = pexesoVariantInfo(_state.variant).columns;
  const int count = int(_state.cards.size());
  int column = _cursor % columns + dx, row = _cursor / columns + dy;
  const int rows = (count + columns - 1) / columns;
  column = std::clamp(column, 0, columns - 1);
  row = std::clamp(row, 0, rows - 1);
  _cursor = std::min(row * columns + column, count - 1);
  update();
}

void PexesoBoardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < _state.cards.size(); ++i) _paintCard(p, _state.cards[i], cardRect(i));
  if (QWidget* page = window(); page && page->focusWidget() && _cursor < _state.cards.size()) {
    // The keyboard cursor is drawn while the page (which forwards the keys) has focus.
    if (page->focusWidget()->objectName() == QLatin1String("arcadeGamePage")) {
      p.setPen(QPen(Theme::instance().colors().primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(cardRect(_cursor).adjusted(-2, -2, 2, 2), 10, 10);
    }
  }
}

void PexesoBoardView::_paintCard(QPainter& p, const PexesoCard& card, const QRectF& rect) const {
  const auto& colors = Theme::instance().colors();
  const qreal position = _flip.value(card.id, card.isFaceUp ? 1.0 : 0.0);
  const qreal angle = position * M_PI;
  // Turned about the upright axis with a slight perspective: the width follows the cosine.
  const qreal squeeze = std::abs(std::cos(angle));
  p.save();
  p.translate(rect.center());
  QTransform turn;
  // The cosine reaches 0 half-way through a turn; the floor of 0.02 keeps the transform
  // invertible. At position 0.25 the card is about 0.71 of its width.
  turn.scale(std::max(squeeze, 0.02), 1.0 + 0.001 * rect.height() * std::sin(angle) * 0.1);
  p.setTransform(turn, true);
  const QRectF local(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
  QPainterPath shape;
  shape.addRoundedRect(local, 8, 8);
  // The sides swap half-way, where the card is narrowest. A matched card below that point is left
  // blank.
  if (position < 0.5) {
    if (!card.isMatched) {
      QLinearGradient gradient(local.topLeft(), local.bottomRight());
      gradient.setColorAt(0, colors.primaryContainer);
      gradient.setColorAt(1, colors.secondaryContainer);
      p.fillPath(shape, gradient);
      const int icon = int(std::min<qreal>(24, local.height() * 0.5));
      p.setOpacity(0.6);
      const QPixmap mark = materialIconPixmap(u"question_mark", icon, colors.onPrimaryContainer,
                                              p.device()->devicePixelRatioF());
      p.drawPixmap(QPointF(-icon / 2.0, -icon / 2.0), mark);
    }
  } else {
    p.setOpacity(card.isMatched ? 0.35 : 1.0);
    p.fillPath(shape, Qt::white);
    const QRectF inner = local.adjusted(4, 4, -4, -4);
    const auto image = _images.constFind(card.imageFile);
    if (image != _images.constEnd()) {
      const QSizeF size = QSizeF(image->size()).scaled(inner.size(), Qt::KeepAspectRatio);
      const QRectF target(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
      QPainterPath clip;
      clip.addRoundedRect(target, 6, 6);
      p.setClipPath(clip);
      p.drawImage(target, *image);
      // The clip must go before the green edge is drawn, since that edge lies outside the picture.
      p.setClipping(false);
    } else {
      const int icon = int(std::min<qreal>(24, inner.height() * 0.5));
      const bool failed = _failed.contains(card.imageFile);
      const QPixmap mark =
          materialIconPixmap(failed ? u"broken_image" : u"hourglass_empty", icon,
                             QColor(0x9E, 0x9E, 0x9E), p.device()->devicePixelRatioF());
      p.drawPixmap(QPointF(-icon / 2.0, -icon / 2.0), mark);
    }
    if (card.isMatched) {
      p.setPen(QPen(QColor(0x4C, 0xAF, 0x50), 2));
      p.setBrush(Qt::NoBrush);
      p.drawPath(shape);
    }
  }
  p.restore();
}

void PexesoBoardView::mousePressEvent(QMouseEvent* event) {
  for (int i = 0; i < _state.cards.size(); ++i) {
    // A press in a gap matches no card and goes to the base class. A matched card takes the cursor
    // but is not reported.
    if (cardRect(i).contains(event->position())) {
      _cursor = i;
      if (!_state.cards[i].isMatched && _onTap) _onTap(i);
      event->accept();
      return;
    }
  }
  QWidget::mousePressEvent(event);
}
