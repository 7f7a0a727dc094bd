/*
 * Shows the snake game and turns mouse drags into direction changes. Both the view and its board
 * read the game through a callback that may return null; refresh() copies the numbers into the
 * chips and schedules a repaint of the board. A drag lives in _pressedAt, _horizontal and _samples
 * across the three mouse handlers: the press starts it, the moves fix its axis and keep the recent
 * points, and the release works out a velocity. snakeSwipeDirection() turns that into the
 * direction handed to _onSwipe.
 */
#include "screens/games/action/snake_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "screens/games/reaction/reaction_views.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/theme.h"

namespace {

// How far a press must move before it is a drag, and the span its end velocity is measured over.
constexpr double kDragSlop = 18.0;
// Unsigned milliseconds, like the event timestamps whose differences are compared with it.
constexpr quint64 kVelocitySpanMs = 100;

}  // namespace

// Screen y grows downwards, so a vertical velocity of -240 means up and 240 means down.
SnakeDirection snakeSwipeDirection(bool horizontal, double velocity) {
  if (horizontal) return velocity >= 0 ? SnakeDirection::right : SnakeDirection::left;
  return velocity >= 0 ? SnakeDirection::down : SnakeDirection::up;
}

SnakeBoard::SnakeBoard(std::function<const GameSnakeLogic*()> game, QWidget* parent)
    : QWidget(parent), _game(std::move(game)) {
  setObjectName(QStringLiteral("snakeBoard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(120, 120);
}

// Centres the largest square that fits: a widget of 400×300 gives a side of 300 at left 50, top 0.
QRectF SnakeBoard::boardRect() const {
  const double side = std::min(width(), height());
  return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void SnakeBoard::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event)
  const GameSnakeLogic* game = _game();
  // Without a game or with an empty grid nothing is painted, which also keeps the divisions below
  // from dividing by zero.
  if (!game || game->rows <= 0 || game->cols <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = boardRect();
  p.fillRect(area, QColor::fromRgba(SnakeColors::board));
  const double cellW = area.width() / game->cols;
  const double cellH = area.height() / game->rows;
  // Column runs across and row runs down; the inset is taken from all four sides. On a 300 px
  // board with 15 cells a cell is 20 px, a snake square 18 px and the food 16 px across.
  const auto cell = [&](SnakePoint point, double inset) {
    return QRectF(area.left() + point.c * cellW + inset, area.top() + point.r * cellH + inset,
                  cellW - 2 * inset, cellH - 2 * inset);
  };
  p.setPen(Qt::NoPen);
  // Head first, so that a head drawn over its tail (a full grid) is still the head's colour below.
  for (qsizetype i = 0; i < game->snake.size(); ++i) {
    // Index 0 is the head; only its colour tells a crashed snake from a live one.
    const QRgb colour = i > 0              ? SnakeColors::body
                        : game->isGameOver ? SnakeColors::crashedHead
                                           : SnakeColors::head;
    p.setBrush(QColor::fromRgba(colour));
    p.drawRoundedRect(cell(game->snake[i], 1), 3, 3);
  }
  p.setBrush(QColor::fromRgba(SnakeColors::food));
  p.drawEllipse(cell(game->food, 2));
}

SnakeGameView::SnakeGameView(std::function<const GameSnakeLogic*()> game,
                             std::function<void(SnakeDirection)> onSwipe, QWidget* parent)
    : QWidget(parent), _game(std::move(game)), _onSwipe(std::move(onSwipe)) {
  setObjectName(QStringLiteral("snakeView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  layout->setSpacing(8);
  // One text in both languages, as the game has always said it.
  _banner = new QLabel(QStringLiteral("Konec hry — had narazil!"));
  _banner->setObjectName(QStringLiteral("snakeCrashBanner"));
  _banner->setProperty("keepsLanguage", true);
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setWordWrap(true);
  QFont bold = _banner->font();
  bold.setBold(true);
  _banner->setFont(bold);
  _banner->hide();
  layout->addWidget(_banner);
  // Copies the member, not the parameter `game`, which was moved from in the initialiser list and
  // can no longer be relied on.
  _board = new SnakeBoard(_game);
  // The stretch of 1 gives the board the height that the banner, values and hint leave over.
  layout->addWidget(_board, 1);
  _values = new QWidget;
  _values->setObjectName(QStringLiteral("snakeValues"));
  auto* row = new QHBoxLayout(_values);
  row->setContentsMargins(16, 0, 16, 0);
  _food = new ReactionInfoChip(QStringLiteral("Jídel"), QStringLiteral("Food"), 20);
  _length = new ReactionInfoChip(QStringLiteral("Délka"), QStringLiteral("Length"), 20);
  _score = new ReactionInfoChip(QStringLiteral("Skóre"), QStringLiteral("Score"), 20);
  _time = new ReactionInfoChip(QStringLiteral("Čas"), QStringLiteral("Time"), 20);
  _food->setObjectName(QStringLiteral("snakeFood"));
  _length->setObjectName(QStringLiteral("snakeLength"));
  _score->setObjectName(QStringLiteral("snakeScore"));
  _time->setObjectName(QStringLiteral("snakeTime"));
  for (ReactionInfoChip* chip : {_food, _length, _score, _time}) row->addWidget(chip, 1);
  layout->addWidget(_values);
  _hint = new QLabel(QStringLiteral("Ovládání: přejede prstem pro změnu směru"));
  _hint->setObjectName(QStringLiteral("snakeHint"));
  _hint->setProperty("keepsLanguage", true);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  _hint->setFont(Theme::font(TextStyle::BodySmall));
  layout->addWidget(_hint);
  // With `this` as context the connection ends with the view, so the lambda cannot run on a
  // deleted one.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
  _restyle();
}

void SnakeGameView::_restyle() {
  // Dark text on the light red in both schemes.
  _banner->setStyleSheet(
      QStringLiteral("QLabel { color: #B71C1C; background: #FFCDD2; "
                     "padding: 8px; }"));
  // The grey comes from the theme, which is why a theme change has to run this again.
  setReactionLabelColor(_hint, Theme::instance().colors().grey600);
}

// Without a game the food, length and score chips keep their last values, while the time is still
// set. update() only schedules a paint, so several refreshes in a row can share one.
void SnakeGameView::refresh(qint64 elapsedSeconds, bool landscape) {
  const GameSnakeLogic* game = _game();
  _banner->setVisible(game && game->isGameOver);
  _values->setVisible(!landscape);
  if (game) {
    _food->setValue(QString::number(game->foodEaten));
    _length->setValue(QString::number(game->length()));
    _score->setValue(QString::number(game->score()));
  }
  _time->setValue(formatArcadeDuration(elapsedSeconds));
  _board->update();
}

void SnakeGameView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _restyle();
}

// Only the left button starts a drag. Axis and samples are set anew here, so leftovers of an
// earlier tap or an unfinished drag cannot affect this one.
void SnakeGameView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  _pressedAt = event->position();
  _horizontal.reset();
  _samples = {Sample{event->position(), event->timestamp()}};
  event->accept();
}

void SnakeGameView::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressedAt) return;
  const QPointF moved = event->position() - *_pressedAt;
  // The axis is fixed once, when the larger component reaches 18 px, and later moves cannot change
  // it. A move of (10, -20) makes the drag vertical; a tie counts as horizontal.
  if (!_horizontal && std::max(std::abs(moved.x()), std::abs(moved.y())) >= kDragSlop)
    _horizontal = std::abs(moved.x()) >= std::abs(moved.y());
  _samples << Sample{event->position(), event->timestamp()};
  // Drops points older than the span but keeps at least two. At 250 ms, samples from 120, 160 and
  // 250 ms lose the first, which is 130 ms old.
  while (_samples.size() > 2 && event->timestamp() - _samples.first().ms > kVelocitySpanMs)
    _samples.removeFirst();
  event->accept();
}

void SnakeGameView::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressedAt || event->button() != Qt::LeftButton) return;
  _pressedAt.reset();
  // The axis is chosen only in mouseMoveEvent(), so its absence means no move reached the slop.
  if (!_horizontal) return;  // a tap, not a drag
  // The velocity over the samples of the last span, the release included.
  _samples << Sample{event->position(), event->timestamp()};
  const quint64 now = event->timestamp();
  // The finger may have rested since the last move, so old samples are skipped once more. With
  // samples at 0 and 40 ms and a release at 300 ms, the loop stops at the release itself; the time
  // is then zero and so is the velocity.
  qsizetype from = 0;
  while (from + 1 < _samples.size() && now - _samples[from].ms > kVelocitySpanMs) ++from;
  const Sample& first = _samples[from];
  const double seconds = double(now - first.ms) / 1000.0;
  const QPointF travel = event->position() - first.at;
  const double along = *_horizontal ? travel.x() : travel.y();
  // 60 px to the left within 80 ms gives -60 / 0.08 = -750, a turn to the left. The check covers
  // samples that share one timestamp.
  const double velocity = seconds > 0 ? along / seconds : 0.0;
  // Copied because the drag's state is cleared before the callback runs. `first` refers into
  // _samples and must not be used after the clear().
  const bool horizontal = *_horizontal;
  _horizontal.reset();
  _samples.clear();
  event->accept();
  if (_onSwipe) _onSwipe(snakeSwipeDirection(horizontal, velocity));
}
