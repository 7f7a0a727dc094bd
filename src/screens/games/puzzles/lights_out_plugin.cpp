/*
 * Lets the player switch lights on a square grid until the puzzle reports a win, and turns the
 * finished game into a score and history texts. Board taps and the Enter and Space keys meet in
 * press(), which changes the game, refreshes the widgets and then emits either ended or changed.
 * The plugin owns the game; the board draws through a plain pointer that _refresh() hands over, so
 * a new or restored game has to be followed by a refresh. The elapsed time comes from the page
 * through showElapsed() and feeds the score.
 */
#include "screens/games/puzzles/lights_out_plugin.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/games/puzzles/puzzle_widgets.h"
#include "screens/games/result_metadata.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"

namespace {

struct LightsOutVariant {
  const char* id;
  const char* label;
  int size;
  int scramble;
};

constexpr LightsOutVariant kLightsOutVariants[] = {
    {"easy", "Lehce 5×5", 5, 7},
    {"medium", "Středně 5×5", 5, 15},
    {"hard", "Těžce 6×6", 6, 15},
};

const LightsOutVariant& lightsOutVariant(const QString& id) {
  for (const LightsOutVariant& v : kLightsOutVariants)
    if (id == QLatin1String(v.id)) return v;
  // An unknown id gets the medium entry, the same id the constructor passes to its base.
  return kLightsOutVariants[1];
}

constexpr qreal kLightGap = 6;

}  // namespace

LightsOutPlugin::LightsOutPlugin()
    : HeldGamePlugin({{"lights_out", "lightbulb", 0xFFFFC107, "Zhasni!", nullptr, true},
                      "lights_out",
                      "medium",
                      arcadeSaveOnPop}) {}

QList<ArcadeVariantChoice> LightsOutPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  // The labels hold Czech letters and "×", so they are read as UTF-8, while the ids are plain
  // ASCII. One arg() call fills both "%1" places: size 5 gives "5×5 mřížka".
  for (const LightsOutVariant& v : kLightsOutVariants)
    choices << ArcadeVariantChoice{QLatin1String(v.id), QString::fromUtf8(v.label),
                                   QStringLiteral("%1×%1 mřížka").arg(v.size)};
  return choices;
}

QWidget* LightsOutPlugin::view() {
  // The view is built once and handed out again; _view is a QPointer, so it turns null when the
  // widget is destroyed and the next call builds a new one.
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("lightsOutView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 8);
  _stats = new PuzzleStatRow({{QStringLiteral("Svítí"), QStringLiteral("Lit")},
                              {QStringLiteral("Tahy"), QStringLiteral("Moves")},
                              {QStringLiteral("Skóre"), QStringLiteral("Score")},
                              {QStringLiteral("Čas"), QStringLiteral("Time")}},
                             QStringLiteral("lightsOutStat"));
  layout->addWidget(_stats);
  _board = new LightsOutBoard(this);
  layout->addWidget(_board, 1);
  auto* hint = new QLabel(QStringLiteral("Klikni na světlo — přepne se i jeho sousedé"));
  hint->setObjectName(QStringLiteral("lightsOutHint"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  QFont small = hint->font();
  small.setPixelSize(12);
  hint->setFont(small);
  setTextRole(hint, TextRole::grey);
  layout->addWidget(hint);
  _view = view;
  // A game may have been created or restored before the view existed, so the new widgets are
  // filled here.
  _refresh();
  return view;
}

void LightsOutPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  // Stored before the check for the counters, because currentScore() reads it even when no view
  // has been built.
  _elapsed = elapsedSeconds;
  if (!_stats) return;
  _stats->setVisible(!landscape);
  _refresh();
}

void LightsOutPlugin::_refresh() {
  // The board gets the address of the game inside the optional, or null without one. setGame()
  // also pulls the cursor into the range of the new size, so this comes before the counters and
  // runs even when they are missing.
  if (_board) _board->setGame(_game ? &*_game : nullptr);
  if (!_stats || !_game) return;
  _stats->setValue(0, QString::number(_game->litCount()));
  _stats->setValue(1, QString::number(_game->moves()));
  _stats->setValue(2, QString::number(_game->score(_elapsed)));
  _stats->setValue(3, formatArcadeDuration(_elapsed));
}

// Arrows move the frame by one light; Enter and Space press the framed one. True means the key was
// used, even if the cursor already stood at the edge.
bool LightsOutPlugin::keyDown(QKeyEvent* event) {
  if (!_board || !_game) return false;
  switch (event->key()) {
    case Qt::Key_Up:
      _board->moveCursor(-1, 0);
      return true;
    case Qt::Key_Down:
      _board->moveCursor(1, 0);
      return true;
    case Qt::Key_Left:
      _board->moveCursor(0, -1);
      return true;
    case Qt::Key_Right:
      _board->moveCursor(0, 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      press(_board->cursorRow(), _board->cursorCol());
      return true;
    default:
      return false;
  }
}

void LightsOutPlugin::create(const QString& variant) {
  const LightsOutVariant& v = lightsOutVariant(variant);
  // The id comes from the table entry and not from the argument, so after a fallback the stored
  // results still name the variant that is really played.
  _variantId = QLatin1String(v.id);
  _game.emplace(v.size, v.scramble);
  _elapsed = 0;
  if (_board) _board->resetCursor();
  _refresh();
}

void LightsOutPlugin::_restored(const ArcadeSavedGame& saved) {
  // The score depends on the time, so the saved seconds must be back before _refresh() shows the
  // counters.
  _elapsed = saved.elapsedSeconds;
  if (_board) _board->resetCursor();
  _refresh();
}

QString LightsOutPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const QString label = arcadeVariantLabel(variants(), _variantId);
  // In landscape showElapsed() hides the counter row, so the line also carries the moves and the
  // score there.
  if (landscape) {
    return QStringLiteral("%1 • svítí %2 • tahů %3 • skóre %4 • %5")
        .arg(label)
        .arg(_game->litCount())
        .arg(_game->moves())
        .arg(_game->score(elapsedSeconds))
        .arg(formatArcadeDuration(elapsedSeconds));
  }
  return QStringLiteral("%1  |  💡 %2  |  %3")
      .arg(label)
      .arg(_game->litCount())
      .arg(formatArcadeDuration(elapsedSeconds));
}

ArcadeGameEnd LightsOutPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  // The game finishes by a win alone (see isFinished()), so there is no losing branch.
  e.outcome = GameOutcome::win;
  if (!_game) return e;
  e.score = _game->score(elapsedSeconds);
  // historyTitle() and leaderboardSubtitle() read "moves" back from this metadata, so the key has
  // to stay the same in all three places.
  e.metadata =
      Json{{"won", true}, {"moves", _game->moves()}, {"variant", _variantId.toStdString()}};
  e.details = {QStringLiteral("Tahů: %1").arg(_game->moves()),
               QStringLiteral("Čas: ") + formatArcadeDuration(elapsedSeconds)};
  e.title = QStringLiteral("Zhasnuto! 💡");
  return e;
}

QString LightsOutPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score, QStringLiteral("%1 tahů").arg(stored_result::integerOrDash(
                                             result.metadata, "moves")));
}

QString LightsOutPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                             const QString& variantLabel) const {
  return arcadeRankedSubtitle(
      variantLabel, stored_result::integerOrDash(entry.metadata, "moves") + QStringLiteral(" tahů"),
      entry.playTimeSeconds);
}

// Carries out one move. Presses after the win or outside the grid are dropped without a signal.
// The refresh comes before the signals, so listeners find the counters already up to date, and the
// winning press emits ended in place of changed.
void LightsOutPlugin::press(int row, int col) {
  if (!_game || _game->isWon()) return;
  if (row < 0 || col < 0 || row >= _game->size() || col >= _game->size()) return;
  _game->toggle(row, col);
  _refresh();
  if (_game->isWon()) {
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeLightsOutPlugin() {
  return std::make_unique<LightsOutPlugin>();
}

// ---- The board ----

LightsOutBoard::LightsOutBoard(LightsOutPlugin* plugin, QWidget* parent)
    : QWidget(parent), _plugin(plugin) {
  setObjectName(QStringLiteral("lightsOutBoard"));
  setMinimumSize(160, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Zhasni!"));
}

void LightsOutBoard::setGame(const LightsOutGame* game) {
  _game = game;
  if (_game) {
    // A cursor left at row 5 of a 6×6 board would lie outside a 5×5 one; the clamp brings it to
    // row 4.
    _cursorRow = std::clamp(_cursorRow, 0, _game->size() - 1);
    _cursorCol = std::clamp(_cursorCol, 0, _game->size() - 1);
  }
  update();
}

void LightsOutBoard::moveCursor(int dRow, int dCol) {
  if (!_game) return;
  // The cursor stops at the edges and does not wrap to the other side.
  _cursorRow = std::clamp(_cursorRow + dRow, 0, _game->size() - 1);
  _cursorCol = std::clamp(_cursorCol + dCol, 0, _game->size() - 1);
  update();
}

void LightsOutBoard::resetCursor() {
  _cursorRow = 0;
  _cursorCol = 0;
  update();
}

QRectF LightsOutBoard::_square() const {
  // Leaves 4 px on each side of the shorter dimension and centres the square: a 400×300 widget
  // gives a side of 292 at (54, 4).
  const qreal side = std::min(width(), height()) - 8.0;
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QRectF LightsOutBoard::cellRect(int row, int col) const {
  if (!_game) return {};
  const QRectF square = _square();
  const int n = _game->size();
  // The gaps are taken off first and the rest is shared: 292 px and 5 lights give (292 - 24) / 5 =
  // 53.6 px, so column 1 starts 59.6 px from the left of the square.
  const qreal cell = (square.width() - kLightGap * (n - 1)) / n;
  return QRectF(square.left() + col * (cell + kLightGap), square.top() + row * (cell + kLightGap),
                cell, cell);
}

void LightsOutBoard::paintEvent(QPaintEvent*) {
  if (!_game) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int n = _game->size();
  const QColor lit(0xFF, 0xD6, 0x00);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const QRectF rect = cellRect(r, c);
      const bool on = _game->isLit(r, c);
      if (on) {
        // The glow: the light's colour at 60 %, a little wider than the light and fading out.
        for (int k = 2; k >= 1; --k) {
          QColor glow = lit;
          // The wider ring is drawn first and fainter: 3 px out at 0.2, then 1.5 px out at 0.3.
          // With a 6 px gap the glows of two neighbours just meet in the middle.
          glow.setAlphaF(0.6 / (k + 1));
          painter.setPen(Qt::NoPen);
          painter.setBrush(glow);
          painter.drawRoundedRect(rect.adjusted(-1.5 * k, -1.5 * k, 1.5 * k, 1.5 * k), 9, 9);
        }
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(on ? lit : QColor(0x37, 0x47, 0x4F));
      painter.drawRoundedRect(rect, 8, 8);
      QColor bulb = Qt::white;
      if (!on) bulb.setAlphaF(0.24);
      const qreal iconSize = std::min<qreal>(28, rect.width() * 0.6);
      paintMaterialIcon(painter, on ? u"lightbulb" : u"lightbulb_outline",
                        QRectF(rect.center().x() - iconSize / 2, rect.center().y() - iconSize / 2,
                               iconSize, iconSize),
                        bulb);
      if (r == _cursorRow && c == _cursorCol) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 3));
        // Moved in by half the pen width, so the 3 px frame stays inside the light.
        painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
      }
    }
}

// The place of the release decides which light is pressed; a release in a gap or in the margin
// hits none.
void LightsOutBoard::mouseReleaseEvent(QMouseEvent* event) {
  if (!_game || !_plugin || event->button() != Qt::LeftButton) return;
  const int n = _game->size();
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (cellRect(r, c).contains(event->position())) {
        _plugin->press(r, c);
        return;
      }
}
