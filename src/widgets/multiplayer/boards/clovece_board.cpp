/*
 * Draws the four-colour race board with its die and sends the player's roll, pass or piece move
 * through onMove. setParams reads the state, passes the submitting flag and pending roll to the
 * die, and calls _refresh, which derives every visible control from the die's phase and the
 * parameters. The die's own changes also lead to _refresh, so its animation drives the status row
 * and the overlay. Taps arrive in surface units and count only for pieces that movable() lists,
 * the same list that _paint highlights and the pass button depends on.
 */
#include "widgets/multiplayer/boards/clovece_board.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/ludo_die.h"
#include "widgets/multiplayer/boards/scaled_surface.h"

namespace clovece_board_detail {

// Indexed by the same colour number as _state.pieces and the clovece cell functions, so the order
// must match theirs.
const QColor kColours[4] = {QColor(0xE0, 0x31, 0x31), QColor(0xF0, 0x8C, 0x00),
                            QColor(0x2F, 0x9E, 0x44), QColor(0x19, 0x71, 0xC2)};
// The overlay shrinks from the big size to the small one, which is also the size of the die in the
// status row, so the flight ends at matching size.
constexpr int kBigDie = 88;
constexpr int kSmallDie = 28;

// "Padlo: <n>" / "Rolled: <n>".
QString ludoRolledLabel(int roll) {
  return AppLocalizations::pair("Padlo: %1", "Rolled: %1").arg(roll);
}

QColor faded(QColor colour, double alpha) {
  colour.setAlphaF(alpha);
  return colour;
}

// The big die over the board: centred while rolling, gliding to the top while flying.
class DieOverlay : public QWidget {
 public:
  DieOverlay(const LudoDie* die, QWidget* parent) : QWidget(parent), _die(die) {
    setObjectName(QStringLiteral("ludoDieOverlay"));
    // Lets clicks through to the surface underneath while the die is shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double t = _die->glide();
    // Goes from 1 at glide 0 to 28/88 at glide 1; halfway the die is 58 px wide. The cast prevents
    // an integer division, which would give 0.
    const double scale = 1 - t * (1 - static_cast<double>(kSmallDie) / kBigDie);
    const double size = kBigDie * scale;
    // Vertical alignment 0 (the centre) to −0.92 (near the top) of the free height.
    const double align = -0.92 * t;
    // For a height of 400 the centre moves from 200 at glide 0 to about 29 at glide 1, where the
    // 28 px die stands some 15 px below the top edge.
    const double cy = (height() - size) / 2 * (1 + align) + size / 2;
    const QRectF area(width() / 2.0 - size / 2, cy - size / 2, size, size);
    const QColor colour = Theme::instance().colors().primary;
    // A new face grows out of the middle while the one it replaces shrinks into it.
    const double change = _die->faceChange();
    const auto scaled = [&](double by) {
      return QRectF(area.center() - QPointF(size * by / 2, size * by / 2),
                    QSizeF(size * by, size * by));
    };
    // At a change of 0.25 the old face is drawn at 75 % of the size and the new one over it at 25
    // %. Without a previous face only the new one is drawn.
    if (const std::optional<int> previous = _die->previousFace(); previous && change < 1)
      DiceFace::paintFace(painter, scaled(1 - change), *previous, colour);
    if (change > 0) DiceFace::paintFace(painter, scaled(change), _die->face(), colour);
  }

 private:
  const LudoDie* _die;
};

}  // namespace clovece_board_detail
using namespace clovece_board_detail;

// Whatever `clock` leaves out is replaced by a default: a frame ticker, a timed wait tied to this
// board and a random seed. A caller can thus control the die's timing and its faces.
ClovecNezlobSeBoard::ClovecNezlobSeBoard(const GameBoardParams& params, LudoBoardClock clock,
                                         QWidget* parent)
    : QWidget(parent), _params(params) {
  setObjectName(QStringLiteral("ClovecNezlobSeBoard"));
  std::unique_ptr<FrameTicker> ticker = clock.ticker ? clock.ticker() : makeFrameTicker();
  TimedWait wait = clock.wait ? clock.wait : ownedTimedWait(this);
  // A seed of 0 counts as not given and is replaced by a random one.
  const quint32 seed = clock.seed ? clock.seed : QRandomGenerator::global()->generate();
  // Created before the overlay, which keeps a pointer to it, and before setParams, which updates
  // it.
  _die = new LudoDie(std::move(ticker), std::move(wait), seed, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  row->addStretch(1);
  _progress = new ProgressRing(16, this);
  row->addWidget(_progress);
  _smallDie = new DiceFace(1, kSmallDie, Theme::instance().colors().primary, this);
  _smallDie->setObjectName(QStringLiteral("ludoRolledDie"));
  row->addWidget(_smallDie);
  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("ludoStatus"));
  _status->setTextFormat(Qt::PlainText);
  row->addWidget(_status);
  _roll = new QPushButton(this);
  _roll->setObjectName(QStringLiteral("ludoRoll"));
  setButtonKind(_roll, ButtonKind::filled);
  connect(_roll, &QPushButton::clicked, this, [this] { _send(QStringLiteral("roll")); });
  row->addWidget(_roll);
  _pass = new QPushButton(this);
  _pass->setObjectName(QStringLiteral("ludoPass"));
  setButtonKind(_pass, ButtonKind::outlined);
  connect(_pass, &QPushButton::clicked, this, [this] { _send(QStringLiteral("pass")); });
  row->addWidget(_pass);
  row->addStretch(1);
  layout->addLayout(row);
  _surface = new ScaledSurface(
      clovece::kSurface, [this](QPainter& painter) { _paint(painter); },
      [this](QPointF at) { tapSurface(at); }, this);
  layout->addWidget(_surface, 1);
  // Not part of the layout, since it has to cover the surface; _placeOverlay sets its position.
  // Being created after the surface, it also starts above it.
  _overlay = new DieOverlay(_die, this);
  _overlay->hide();
  connect(_die, &LudoDie::changed, this, [this] { _refresh(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
  setParams(params);
}

void ClovecNezlobSeBoard::setParams(const GameBoardParams& params) {
  _params = params;
  _state = clovece::LudoState::read(params.session.sBoardState);
  // The new state is stored first, so a refresh set off by the die's changed signal already sees
  // the roll it was given.
  _die->update(params.isSubmitting, _state.pendingRoll);
  _refresh();
}

// Indices of the player's own pieces that the pending roll can move. The list is also empty
// without a roll or for a role without a colour, so callers that mean "cannot move" have to check
// the roll as well.
QList<int> ClovecNezlobSeBoard::movable() const {
  const std::optional<int> colour = clovece::colourIndex(_params.role);
  if (!colour || !_state.pendingRoll) return {};
  return clovece::clovecValidMoveIndices(_state.pieces[*colour], *_state.pendingRoll);
}

QString ClovecNezlobSeBoard::statusText() const { return _status->text(); }

// Converts in two steps, from surface units to the scaled widget's pixels and from there to this
// board's coordinates.
QPoint ClovecNezlobSeBoard::viewPoint(QPointF surface) const {
  return _surface->mapTo(this, _surface->toWidget(surface).toPoint());
}

// A tap counts only when the player may act, has a colour and hits a movable piece; piece 2 is
// sent as "move:2".
void ClovecNezlobSeBoard::tapSurface(QPointF surface) {
  const std::optional<int> colour = clovece::colourIndex(_params.role);
  if (!_params.canAct || !colour) return;
  const QList<int> pieces = movable();
  if (pieces.isEmpty()) return;
  const std::optional<int> piece =
      clovece::pieceAtTap(*colour, _state.pieces[*colour], pieces, surface);
  if (piece) _send(QStringLiteral("move:%1").arg(*piece));
}

// The buttons and the taps all end here, so this check of canAct covers each of them.
void ClovecNezlobSeBoard::_send(const QString& move) {
  if (!_params.canAct || !_params.onMove) return;
  // The screen sends it and never fails; the board does not wait for the answer.
  spawn(_params.onMove(move), QStringLiteral("board.move"));
}

void ClovecNezlobSeBoard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout does not move the overlay, so it has to follow the surface at each resize.
  _placeOverlay();
}

// Both widgets are children of the board, so the geometry can be copied without conversion.
void ClovecNezlobSeBoard::_placeOverlay() { _overlay->setGeometry(_surface->geometry()); }

// Rolling takes precedence over sending, and sending over a known roll. The status text, progress
// ring, small die and buttons all follow from that order.
void ClovecNezlobSeBoard::_refresh() {
  const ColorScheme& colors = Theme::instance().colors();
  const LudoDie::Phase phase = _die->phase();
  const bool rolling = phase == LudoDie::Phase::rolling;
  // A move under way while the die still rolls is shown as rolling, not as sending.
  const bool sending = !rolling && _params.isSubmitting;
  const std::optional<int> roll = _state.pendingRoll;
  QFont font = _status->font();
  font.setWeight(sending ? QFont::Normal : QFont::DemiBold);
  _status->setFont(font);
  _progress->setVisible(sending);
  const bool showRoll = !rolling && !sending && roll;
  _smallDie->setColour(colors.primary);
  _smallDie->setValue(roll.value_or(1));
  _smallDie->setVisible(showRoll);
  // Invisible while the big die flies onto it, yet keeping its place in the row.
  QSizePolicy keep = _smallDie->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  _smallDie->setSizePolicy(keep);
  if (showRoll && phase == LudoDie::Phase::flying) _smallDie->setVisible(false);
  if (rolling) {
    _status->setText(AppLocalizations::pair("Házím kostkou…", "Rolling dice…"));
  } else if (sending) {
    _status->setText(AppLocalizations::pair("Odesílám tah...", "Sending move..."));
  } else if (roll) {
    _status->setText(ludoRolledLabel(*roll));
  } else {
    _status->clear();
  }
  // An empty label is hidden so that it takes no room in the centred row.
  _status->setVisible(!_status->text().isEmpty());
  const bool idleRow = !rolling && !sending;
  _roll->setText(AppLocalizations::pair("Hodit kostkou", "Roll dice"));
  _roll->setIcon(makeMaterialIcon(u"casino", colors.onPrimary, 18));
  // Rolling is offered only while no roll is pending. Once there is one, the player either taps a
  // piece or, if none can move, gets the pass button.
  _roll->setVisible(idleRow && _params.canAct && !roll);
  _pass->setText(AppLocalizations::pair("Nemůžu táhnout", "Can't move"));
  _pass->setVisible(idleRow && _params.canAct && roll && movable().isEmpty());
  _overlay->setVisible(phase != LudoDie::Phase::idle);
  // Also false while the board itself is not on screen yet, as during construction; the resize
  // event that comes with the first showing places the overlay then.
  if (_overlay->isVisible()) {
    _placeOverlay();
    _overlay->raise();
    _overlay->update();
  }
  _surface->update();
}

void ClovecNezlobSeBoard::_paint(QPainter& painter) const {
  const double side = clovece::kSurface;
  painter.fillRect(QRectF(0, 0, side, side), QColor(0xF5, 0xF0, 0xE6));
  // The point's x is the row and its y the column, so cell (0, 4) lies at x = 4 × 32 + 8 = 136 and
  // y = 8.
  auto cellRect = [](QPoint cell) { return QRectF(cell.y() * 32 + 8, cell.x() * 32 + 8, 32, 32); };
  painter.setPen(Qt::NoPen);
  for (int colour = 0; colour < 4; ++colour) {
    for (int k = 0; k < 4; ++k)
      painter.fillRect(cellRect(clovece::clovecHomeCell(colour, k)), faded(kColours[colour], 0.25));
    for (int k = 0; k < 4; ++k)
      painter.fillRect(cellRect(clovece::clovecBaseCell(colour, k)), faded(kColours[colour], 0.15));
  }
  painter.setPen(QPen(QColor(0xAD, 0xB5, 0xBD), 1));
  painter.setBrush(Qt::white);
  for (int i = 0; i < 40; ++i) painter.drawRect(cellRect(clovece::clovecTrackCell(i)));
  painter.fillRect(cellRect(QPoint(5, 5)), faded(QColor(0xFF, 0xD4, 0x3B), 0.5));
  const std::optional<int> own = clovece::colourIndex(_params.role);
  const QList<int> moving = movable();
  for (int colour = 0; colour < 4; ++colour) {
    for (int k = 0; k < 4; ++k) {
      const QPointF at = clovece::piecePixelPosition(colour, k, _state.pieces[colour][k]);
      // A role without a colour matches none of the four, so no piece is highlighted for it.
      if (own == colour && moving.contains(k)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(QColor(0x8C, 0xE9, 0x9A), 0.5));
        // Painted before the piece, whose radius of 11.2 leaves a green ring of about 6 units
        // showing around it.
        painter.drawEllipse(at, 17.2, 17.2);
      }
      painter.setPen(QPen(faded(Qt::black, 0.4), 1.5));
      painter.setBrush(kColours[colour]);
      painter.drawEllipse(at, 11.2, 11.2);
    }
  }
}
