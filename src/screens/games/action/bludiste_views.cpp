/*
 * Provides the maze's widgets: the level chooser, the on-screen stick and the view that paints the
 * maze beneath its overlays. The view keeps no game state; it asks a callback for the logic at
 * each paint and refresh(), and hands the start click and the stick's push to two other callbacks.
 * refresh() picks the overlay from the state of the run: the start box before it, the stick or the
 * tilt hint while the ball rolls, and none after a win.
 */
#include "screens/games/action/bludiste_views.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/bludiste/bludiste_logic.h"
#include "screens/games/action/action_level_chooser.h"
#include "screens/games/action/bludiste_painter.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

const QColor kKnob = QColor::fromRgba(0xFF2196F3);

}  // namespace

// The order must match bludisteLevels(), as the same index is used in both lists; each maze needs
// an id here, or the lookups by index run past the end. The list is built on the first call and
// lives on, so the reference stays valid.
const QStringList& bludisteVariantIds() {
  static const QStringList ids = {QStringLiteral("easy"), QStringLiteral("normal"),
                                  QStringLiteral("hard")};
  return ids;
}

// ---- Chooser ----

BludisteChooser::BludisteChooser(QWidget* parent)
    : ActionLevelChooser(QStringLiteral("bludisteChooser"), parent) {
  column()->addWidget(
      heading(QStringLiteral("Vyber obtížnost"), TextStyle::TitleMedium, {}, content()));
  QList<Level> levels;
  const QList<BludisteMazeLevel>& mazes = bludisteLevels();
  for (qsizetype i = 0; i < mazes.size(); ++i)
    levels << Level{bludisteVariantIds()[i], mazes[i].name,
                    QStringLiteral("Cíl: %1 s").arg(mazes[i].parSeconds)};
  // The third member of Start is left out and keeps its default, so the button has the play icon.
  addLevels(QStringLiteral("bludisteLevel_"), levels,
            {QStringLiteral("bludisteStart"), QStringLiteral("Spustit!")});
}

// ---- Joystick ----

BludisteJoystick::BludisteJoystick(std::function<void(double, double)> onPush, QWidget* parent)
    : QWidget(parent), _onPush(std::move(onPush)) {
  setObjectName(QStringLiteral("bludisteJoystick"));
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_TranslucentBackground);
}

// Drag, release and hiding all end here. An offset beyond kReach is pulled back onto the circle in
// the same direction, then reported as a share of the reach. If the reach were 50, (60, 80) with
// its length of 100 would become (30, 40) and push (0.6, 0.8).
void BludisteJoystick::_moveTo(QPointF offset) {
  const double length = std::hypot(offset.x(), offset.y());
  if (length > kReach) offset *= kReach / length;
  _offset = offset;
  update();
  if (_onPush)
    _onPush(std::clamp(offset.x() / kReach, -1.0, 1.0), std::clamp(offset.y() / kReach, -1.0, 1.0));
}

void BludisteJoystick::mouseMoveEvent(QMouseEvent* event) {
  // In a move event Qt leaves button() empty, so the held buttons are asked; the release below
  // asks which button was let go.
  if (!(event->buttons() & Qt::LeftButton)) return;
  _moveTo(event->position() - QPointF(kSize / 2.0, kSize / 2.0));
}

void BludisteJoystick::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A zero offset puts the knob back in the middle and also reports a push of (0, 0), without
  // which the last push would stay in the game.
  _moveTo(QPointF());
}

void BludisteJoystick::hideEvent(QHideEvent* event) {
  // A drag cut off by the stick going away (the game won, another tab) lets go of the ball.
  QWidget::hideEvent(event);
  // A stick already in the middle reports nothing, so hiding it does not overwrite a push that
  // came from elsewhere.
  if (!_offset.isNull()) _moveTo(QPointF());
}

void BludisteJoystick::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kSize / 2.0, kSize / 2.0);
  p.setBrush(QColor(0, 0, 0, qRound(0.18 * 255)));
  p.setPen(QPen(QColor(0, 0, 0, qRound(0.35 * 255)), 2));
  p.drawEllipse(centre, kReach, kReach);
  QColor knob = kKnob;
  knob.setAlphaF(0.9f);
  p.setBrush(knob);
  p.setPen(QPen(QColor(255, 255, 255, qRound(0.4 * 255)), 2));
  // The knob's centre can travel as far as the ring, so half of kSize must be at least kReach +
  // 25, pen included, for the knob to show whole.
  p.drawEllipse(centre + _offset, 24, 24);
}

// ---- Game view ----

BludisteGameView::BludisteGameView(std::function<const GameBludisteLogic*()> logic,
                                   std::function<void()> onStart,
                                   std::function<void(double, double)> onPush, QWidget* parent)
    : QWidget(parent), _logic(std::move(logic)) {
  setObjectName(QStringLiteral("bludisteGameView"));
  setMinimumSize(240, 300);
  setFocusPolicy(Qt::NoFocus);

  _startBox = addActionStartBox(QStringLiteral("Klepni pro start"),
                                QStringLiteral("bludisteStartBox"), this);
  // The lambda owns the callback for as long as the connection lasts; with an empty one a click
  // does nothing.
  connect(_startBox, &QPushButton::clicked, this, [start = std::move(onStart)] {
    if (start) start();
  });

  _joystick = new BludisteJoystick(std::move(onPush), this);
  _joystick->setProperty("overlay", true);
  _joystick->hide();

  _hint = new QLabel(QStringLiteral("Nakloň telefon"), this);
  _hint->setObjectName(QStringLiteral("bludisteTiltHint"));
  _hint->setProperty("overlay", true);
  _hint->setProperty("keepsLanguage", true);
  _hint->setFont(Theme::font(TextStyle::TitleMedium));
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setStyleSheet(
      QStringLiteral("background: rgba(0, 0, 0, 110); color: white; border-radius: 14px; "
                     "padding: 6px 16px;"));
  _hint->hide();
  // Comes last because it touches all three overlays. It also calls the logic callback, which must
  // therefore work while the view is still being built.
  refresh(false);
}

// Without a logic both flags are false and all overlays are hidden. Hiding a stick that is being
// dragged runs its hideEvent(), which pushes zero through the callback, so this call can reach
// back into the game.
void BludisteGameView::refresh(bool tilts) {
  const GameBludisteLogic* logic = _logic();
  const bool waiting = logic && logic->waitingForStart();
  const bool rolling = logic && !logic->waitingForStart() && !logic->won();
  _startBox->setVisible(waiting);
  _joystick->setVisible(rolling && !tilts);
  _hint->setVisible(rolling && tilts);
  _place();
  update();
}

void BludisteGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (const GameBludisteLogic* logic = _logic()) paintBludiste(p, *logic, size());
}

void BludisteGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

// The box and the hint are resized to their text before their width is used for centring; the
// stick has a fixed size. In a view 300 wide, a box of 120 starts at 90. Stick and hint share the
// place at the bottom, which works because refresh() shows one of them at most.
void BludisteGameView::_place() {
  const int margin = 24;
  _startBox->adjustSize();
  _startBox->move((width() - _startBox->width()) / 2, (height() - _startBox->height()) / 2);
  _joystick->move((width() - _joystick->width()) / 2, height() - _joystick->height() - margin);
  _hint->adjustSize();
  _hint->move((width() - _hint->width()) / 2, height() - _hint->height() - margin);
}
