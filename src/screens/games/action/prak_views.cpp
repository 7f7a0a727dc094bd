/*
 * Draws the slingshot's chooser and game view and passes the player's gestures on, keeping no game
 * state of its own. The game view gets the logic and the camera through functions and asks them
 * again at each refresh and paint, so a replaced or absent game needs no rewiring. A refresh turns
 * the game's phase into the ball dots, the hint chip and the shot result overlay, then places them
 * and asks for a repaint. Mouse events travel the other way, through the callbacks in Input, with
 * a pressed flag pairing each start with one end or cancel.
 */
#include "screens/games/action/prak_views.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "game_logic/arcade/prak/prak_logic.h"
#include "screens/games/action/prak_painter.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

const QColor kPrakGreatShot = QColor::fromRgba(0xFF2E7D32);
const QColor kPrakSomeShot = QColor::fromRgba(0xFF1565C0);
const QColor kPrakMissedShot = QColor::fromRgba(0xFFB84D00);
const QColor kPrakUsedBall = QColor::fromRgba(0xFF9E9E9E);
// The lowest count of a great shot: 6 blocks are great, 5 still get the plain count.
constexpr int kPrakGreatShotBlocks = 6;

QLabel* prakText(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(style));
  // The game's texts are Czech in both languages, and this property marks the label as one of
  // them.
  label->setProperty("keepsLanguage", true);
  return label;
}

}  // namespace

// Built once and never changed, so the pointers findPrakVariant hands out into it stay valid until
// the program ends.
const QList<PrakVariant>& prakVariants() {
  static const QList<PrakVariant> variants = {
      {"easy", "Lehce", 0}, {"normal", "Normálně", 1}, {"hard", "Těžce", 2}};
  return variants;
}

// Null for an unknown id, so callers need a fallback of their own.
const PrakVariant* findPrakVariant(const QString& id) {
  for (const PrakVariant& variant : prakVariants())
    if (id == QLatin1String(variant.id)) return &variant;
  return nullptr;
}

// ---- Chooser ----

PrakChooser::PrakChooser(QWidget* parent)
    : ActionLevelChooser(QStringLiteral("prakChooser"), parent) {
  column()->addWidget(heading(QStringLiteral("Vyber obtížnost"), TextStyle::TitleLarge,
                              Qt::AlignCenter, content()));
  column()->addSpacing(8);
  QList<Level> levels;
  for (const PrakVariant& variant : prakVariants())
    levels << Level{QLatin1String(variant.id), QString::fromUtf8(variant.label), cardLine(variant)};
  addLevels(QStringLiteral("prakVariant_"), levels,
            {QStringLiteral("prakStart"), QStringLiteral("Spustit!")});
  setSelection(QStringLiteral("normal"));
}

// Needs no running game: the level's blocks are built just to be counted, and both numbers come
// from the static rules for the variant's level index.
QString PrakChooser::cardLine(const PrakVariant& variant) {
  // The level's own counts: a card promises what the game then holds.
  const qsizetype blocks = GamePrakLogic::buildBlocks(variant.levelIndex).size();
  const int balls = GamePrakLogic::maxBallsFor(variant.levelIndex);
  return QStringLiteral("%1 bloků  •  %2 střel").arg(blocks).arg(balls);
}

// ---- Balls ----

PrakBallsHud::PrakBallsHud(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("prakBalls"));
  // Lets a pull that starts on the dots reach the game view underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Runs at every refresh of the view, so unchanged counts return before any layout or repaint. The
// accessible name tells the balls left, not the used ones: 4 balls with 1 used reads "3/4".
void PrakBallsHud::setBalls(int total, int used) {
  if (total == _total && used == _used) return;
  _total = total;
  _used = used;
  setAccessibleName(QStringLiteral("%1/%2").arg(std::max(0, total - used)).arg(total));
  updateGeometry();
  update();
}

// Must match the dot positions in paintEvent: centres start at 17 and step by 22, so with 3 balls
// the width is 78, the last centre is 61 and 17 px remain on the right as on the left. With no
// balls the width of one dot is kept.
QSize PrakBallsHud::sizeHint() const { return QSize(12 + std::max(1, _total) * 22, 34); }

void PrakBallsHud::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  for (int i = 0; i < _total; ++i) {
    // Balls are used up from the left.
    p.setBrush(i < _used ? kPrakUsedBall : QColor(Qt::white));
    p.drawEllipse(QPointF(17 + i * 22, height() / 2.0), 8, 8);
  }
}

// ---- Shot result ----

PrakShotResultOverlay::PrakShotResultOverlay(std::function<void()> onNext, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("prakShotResult"));
  setProperty("overlay", true);
  _box = new QFrame(this);
  _box->setObjectName(QStringLiteral("prakShotBox"));
  _box->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(_box);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(8);
  _headline = prakText(QString(), TextStyle::TitleLarge, _box);
  QFont bold = _headline->font();
  bold.setBold(true);
  _headline->setFont(bold);
  _headline->setAlignment(Qt::AlignCenter);
  _headline->setWordWrap(true);
  _headline->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  column->addWidget(_headline);
  _detail = prakText(QString(), TextStyle::BodyLarge, _box);
  _detail->setAlignment(Qt::AlignCenter);
  _detail->setWordWrap(true);
  _detail->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  column->addWidget(_detail);
  column->addSpacing(4);
  _next = new QPushButton(QStringLiteral("Další střela"), _box);
  _next->setObjectName(QStringLiteral("prakNextShot"));
  _next->setProperty("keepsLanguage", true);
  _next->setIcon(makeMaterialIcon(u"replay", Theme::instance().colors().onPrimary));
  // The callback moves into the connection and lives as long as it does; an empty one makes the
  // button do nothing.
  connect(_next, &QPushButton::clicked, this, [onNext = std::move(onNext)] {
    if (onNext) onNext();
  });
  column->addWidget(_next, 0, Qt::AlignHCenter);
  // Hidden until PrakGameView::refresh sees a shot's result.
  hide();
}

// Three ranges: 6 and more, 1 to 5 with the number in the text, and 0 as a miss. colorFor splits
// at the same limits, so change both together or the words and the box colour disagree.
QString PrakShotResultOverlay::headlineFor(int knocked) {
  if (knocked >= kPrakGreatShotBlocks) return QStringLiteral("Skvělá střela! 💥");
  if (knocked >= 1) return QStringLiteral("%1 bloků sraženo! 🧱").arg(knocked);
  return QStringLiteral("Minul! 😅");
}

QColor PrakShotResultOverlay::colorFor(int knocked) {
  if (knocked >= kPrakGreatShotBlocks) return kPrakGreatShot;
  if (knocked >= 1) return kPrakSomeShot;
  return kPrakMissedShot;
}

QString PrakShotResultOverlay::detailFor(int standing, int ballsLeft) {
  return QStringLiteral("Zbývá %1 bloků  •  %2 střel").arg(standing).arg(ballsLeft);
}

// The texts go in first, because the box's height is worked out from the wrapped labels.
void PrakShotResultOverlay::showShot(int knocked, int standing, int ballsLeft) {
  _color = colorFor(knocked);
  _headline->setText(headlineFor(knocked));
  _detail->setText(detailFor(standing, ballsLeft));
  // The selector names the box, so its labels and button don't inherit the background.
  _box->setStyleSheet(
      QStringLiteral("#prakShotBox { background: %1; border-radius: 18px; }").arg(_color.name()));
  setVisible(true);
  raise();
  // A new text can need another box height while the overlay's own size stays the same, and then
  // Qt sends no resize event. The handler never reads its argument, so null will do.
  resizeEvent(nullptr);
}

// The icon is made in one theme colour and doesn't follow the palette, so a theme change has to
// make it anew.
void PrakShotResultOverlay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange)
    _next->setIcon(makeMaterialIcon(u"replay", Theme::instance().colors().onPrimary));
}

void PrakShotResultOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void PrakShotResultOverlay::resizeEvent(QResizeEvent*) {
  // Keeps 16 px free on either side up to a width of 360: a 320 px view gives a 288 px box, a 500
  // px view gives 360.
  const int width = std::min(this->width() - 32, 360);
  // A layout that has no height for a given width answers with a value that isn't positive; the
  // size hint stands in then.
  const int height = _box->layout()->heightForWidth(width) > 0
                         ? _box->layout()->heightForWidth(width)
                         : _box->sizeHint().height();
  _box->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// ---- Game view ----

PrakGameView::PrakGameView(std::function<const GamePrakLogic*()> logic,
                           std::function<double()> cameraX, Input input, QWidget* parent)
    : QWidget(parent),
      _logic(std::move(logic)),
      _cameraX(std::move(cameraX)),
      _input(std::move(input)) {
  setObjectName(QStringLiteral("prakGameView"));
  setMinimumSize(240, 240);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::OpenHandCursor);

  _balls = new PrakBallsHud(this);
  _balls->setProperty("overlay", true);

  _hint = new QLabel(this);
  _hint->setObjectName(QStringLiteral("prakHint"));
  _hint->setProperty("overlay", true);
  _hint->setProperty("keepsLanguage", true);
  _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  _hint->setFont(Theme::font(TextStyle::LabelLarge));
  _hint->setStyleSheet(
      QStringLiteral("background: rgba(0, 0, 0, 130); color: white; border-radius: 14px; "
                     "padding: 6px 14px;"));
  _hint->hide();

  // Created after the dots and the chip, so it stacks above them. The refresh below uses all three
  // children and must stay last.
  _overlay = new PrakShotResultOverlay(_input.next, this);
  refresh();
}

// Called for each change of the game, so it compares before it sets. Without a game the chip and
// the overlay go away and the dots keep their last counts.
void PrakGameView::refresh() {
  const GamePrakLogic* logic = _logic();
  if (!logic) {
    _overlay->hide();
    _hint->hide();
    update();
    return;
  }
  _balls->setBalls(logic->maxBalls(), logic->ballsUsed());
  const PrakPhase phase = logic->phase();
  const bool finished = logic->isFinished();
  QString hint;
  // At most one hint applies: the pull hint only before the first ball of a game, the waiting one
  // while the blocks settle. An empty text hides the chip.
  if (!finished && phase == PrakPhase::idle && logic->ballsUsed() == 0)
    hint = QStringLiteral("Přetáhni prak a pusť!");
  else if (!finished && phase == PrakPhase::settling)
    hint = QStringLiteral("Čekám…");
  if (hint != _hint->text()) _hint->setText(hint);
  _hint->setVisible(!hint.isEmpty());
  const bool result = phase == PrakPhase::showResult;
  // Filled in only as the overlay comes up, so the box isn't restyled on each frame while the
  // result stays on screen.
  if (result && !_overlay->isVisible())
    _overlay->showShot(logic->lastShotKnocked(), logic->standingBlocks(),
                       logic->maxBalls() - logic->ballsUsed());
  else if (!result && _overlay->isVisible())
    _overlay->hide();
  // Comes after the texts and counts, since the chip's and the dots' sizes depend on them.
  _place();
  update();
}

void PrakGameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GamePrakLogic* logic = _logic();
  if (logic)
    paintPrak(p, *logic, size(), _cameraX());
  else
    p.fillRect(rect(), QColor::fromRgba(0xFF87CEEB));
}

void PrakGameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The size is reported before the children are placed; the owner works out its scale from it,
  // which it needs to turn gesture pixels into world points.
  if (_input.layout) _input.layout(QSizeF(size()));
  _place();
}

void PrakGameView::_place() {
  const int margin = 12;
  _balls->setGeometry(QRect(QPoint(margin, margin), _balls->sizeHint()));
  _hint->adjustSize();
  _hint->move((width() - _hint->width()) / 2, height() - _hint->height() - 48);
  // Covers the whole scene, so while the overlay is visible presses land on it and not on the
  // view.
  _overlay->setGeometry(rect());
}

void PrakGameView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  if (_input.panStart) _input.panStart(event->position());
  event->accept();
}

// Qt keeps sending moves to the widget that took the press, so a pull may leave the view and its
// positions may lie outside the scene, even below zero.
void PrakGameView::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return QWidget::mouseMoveEvent(event);
  if (_input.panUpdate) _input.panUpdate(event->position());
  event->accept();
}

void PrakGameView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a pull doesn't end it.
  if (event->button() != Qt::LeftButton || !_pressed) return QWidget::mouseReleaseEvent(event);
  _pressed = false;
  if (_input.panEnd) _input.panEnd();
  event->accept();
}

void PrakGameView::hideEvent(QHideEvent* event) {
  // A pull whose view goes away (another tab) is let go without a shot.
  if (_pressed) {
    // Cleared first, so a release that still arrives isn't taken as the end of a pull and fires no
    // shot.
    _pressed = false;
    if (_input.panCancel) _input.panCancel();
  }
  QWidget::hideEvent(event);
}
