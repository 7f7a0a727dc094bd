/*
 * Plays the sliding-tile number game on square boards of three to five cells a side. Arrow keys
 * and mouse drags both end in one push, which moves the tiles, refreshes the widgets and signals
 * either a change or the end of the game. The board widget only borrows a pointer to the plugin's
 * game: it paints from it, measures drags and leaves the choice of direction to the plugin. Pushes
 * count once a game has been created or restored, and are refused again from the moment the game
 * is over.
 */
#include "screens/games/puzzles/game_2048_plugin.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/puzzles/puzzle_widgets.h"
#include "widgets/arcade/arcade_dialogs.h"

namespace {

constexpr qreal kTileGap = 6;
constexpr qreal kFrameInset = 6;

}  // namespace

// Rebuilds a game from its save. An id that does not start with a number reads as size 4, so what
// is refused here is a number outside 3 to 5, such as "6x6". The cells are parsed for that size,
// and a negative score is raised to 0.
template <>
Game2048 readHeldGame<Game2048>(const ArcadeSavedGame& saved) {
  const int size = Game2048Plugin::sizeFromVariant(saved.variant);
  if (size < 3 || size > 5)
    throw ArcadeRestoreError("the saved board's size is not one of the game's");
  Grid2048 grid = Game2048::gridFromJson(saved.stateJson, size);
  return Game2048(size, grid, std::max<qint64>(0, saved.score));
}

Game2048Plugin::Game2048Plugin()
    : HeldGamePlugin(
          {{"2048", "grid_view", 0xFFFF5722, "2048"},
           "2048",
           "4x4",
           arcadeSaveOnPop | arcadeSaveOnPause | arcadeSaveOnDetach | arcadeSaveAfterChange}) {}

QList<ArcadeVariantChoice> Game2048Plugin::variants() const {
  return {{QStringLiteral("3x3"), QStringLiteral("3×3")},
          {QStringLiteral("4x4"), QStringLiteral("4×4")},
          {QStringLiteral("5x5"), QStringLiteral("5×5")}};
}

// Reads the number before the first "x": "5x5" gives 5, while an id without a number there gives
// 4. The range is left to the callers: create() clamps it and readHeldGame() throws.
int Game2048Plugin::sizeFromVariant(const QString& id) {
  bool ok = false;
  const int size = id.section(u'x', 0, 0).toInt(&ok);
  return ok ? size : 4;
}

void Game2048Plugin::setScoreProvider(ArcadeScoreProvider* scores) {
  _scores = scores;
  // A result stored or loaded changes the best of the status line.
  if (scores)
    connect(scores, &ArcadeScoreProvider::changed, this, [this] { emit statusChanged(); });
}

QString Game2048Plugin::bestText() const {
  // The dash stands for three cases alike: no provider, a provider without a service, and no
  // stored result for the current variant.
  const std::shared_ptr<ArcadeGameResult> best =
      _scores && _scores->service() ? _scores->getBest(resultGameId(), _variantId) : nullptr;
  return best ? QString::number(best->score) : QStringLiteral("-");
}

QWidget* Game2048Plugin::view() {
  // The widgets are built on the first call, and later calls hand out the same view.
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("game2048View"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _banner = new QLabel(QStringLiteral("Hra skončila"));
  _banner->setObjectName(QStringLiteral("game2048Over"));
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setStyleSheet(
      QStringLiteral("background: #FFCDD2; color: #B71C1C; font-weight: bold; padding: 8px;"));
  _banner->hide();
  layout->addWidget(_banner);
  _board = new Board2048(this);
  // The stretch gives the board all the height that the banner and the figures leave over.
  layout->addWidget(_board, 1);
  _stats = new PuzzleStatRow({{QStringLiteral("Skóre"), QStringLiteral("Score")},
                              {QStringLiteral("Nejlepší"), QStringLiteral("Best")},
                              {QStringLiteral("Tahy"), QStringLiteral("Moves")},
                              {QStringLiteral("Čas"), QStringLiteral("Time")}},
                             QStringLiteral("game2048Stat"), 18);
  layout->addWidget(_stats);
  _view = view;
  _refresh();
  return view;
}

void Game2048Plugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  _elapsed = elapsedSeconds;
  // In landscape the row gives its height to the board, and the longer form of statusLine()
  // carries the figures.
  if (_stats) _stats->setVisible(!landscape);
  _refresh();
}

void Game2048Plugin::phaseChanged(ArcadePhase phase) {
  // Any phase but finished clears the flag, which takes the banner away and lets push() work
  // again.
  _over = phase == ArcadePhase::finished;
  _refresh();
}

// Runs after each change of game, time or phase, possibly before view() has built the widgets, so
// each one is checked before use.
void Game2048Plugin::_refresh() {
  // The board gets the address of the held game, not a copy, or null when there is none to paint.
  if (_board) _board->setGame(_game ? &*_game : nullptr);
  if (_banner) _banner->setVisible(_game && _over);
  if (!_stats || !_game) return;
  _stats->setValue(0, QString::number(_game->score()));
  _stats->setValue(1, QString::number(_game->highestTile()));
  _stats->setValue(2, QString::number(_game->moves()));
  _stats->setValue(3, formatArcadeDuration(_elapsed));
}

// An arrow key is reported as handled even when the push moves nothing; other keys are left to the
// caller.
bool Game2048Plugin::keyDown(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      push(Push::left);
      return true;
    case Qt::Key_Right:
      push(Push::right);
      return true;
    case Qt::Key_Up:
      push(Push::up);
      return true;
    case Qt::Key_Down:
      push(Push::down);
      return true;
    default:
      return false;
  }
}

// Returns whether a tile moved. A push against a full side leaves the game as it was and emits no
// signal, so it triggers neither a save nor the end.
bool Game2048Plugin::push(Push direction) {
  if (!_game || _over || _game->isGameOver()) return false;
  bool moved = false;
  switch (direction) {
    case Push::left:
      moved = _game->moveLeft();
      break;
    case Push::right:
      moved = _game->moveRight();
      break;
    case Push::up:
      moved = _game->moveUp();
      break;
    case Push::down:
      moved = _game->moveDown();
      break;
  }
  if (!moved) return false;
  _refresh();
  // The push that ends the game saves nothing: the end deletes the saved game instead, so a
  // board without a move is never offered again.
  if (_game->isGameOver()) {
    emit ended();
  } else {
    emit changed();
  }
  return true;
}

// The longer axis of the whole drag decides between sideways and up or down, with a tie counting
// as sideways. The direction along it comes from the speed at release: a drag of (30, -20) is
// horizontal, and if it was flicking back at (-400, 0) when let go, it pushes left.
void Game2048Plugin::swipe(QPointF movement, QPointF endSpeed) {
  if (movement.isNull()) return;
  if (std::abs(movement.x()) >= std::abs(movement.y())) {
    push(endSpeed.x() > 0 ? Push::right : Push::left);
  } else {
    push(endSpeed.y() > 0 ? Push::down : Push::up);
  }
}

void Game2048Plugin::create(const QString& variant) {
  _variantId = variant;
  // The clamp keeps the board within the supported sizes: an id of "9x9" would deal a 5×5 board.
  _game.emplace(std::clamp(sizeFromVariant(variant), 3, 5));
  _elapsed = 0;
  _over = false;
  _refresh();
}

void Game2048Plugin::_restored(const ArcadeSavedGame& saved) {
  // Taken over before the refresh, so the time figure starts from the saved value instead of the
  // previous game's.
  _elapsed = saved.elapsedSeconds;
  _over = false;
  _refresh();
}

QString Game2048Plugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const QString time = formatArcadeDuration(elapsedSeconds);
  if (landscape) {
    // The single arg() calls use up %1 to %3, and the last call fills %4 to %6 in one pass, so a
    // percent sign inside one of its texts is not taken for a place marker.
    return QStringLiteral("Skóre %1 • dlaždice %2 • tahy %3 • nejlepší %4 • %5 • %6")
        .arg(_game->score())
        .arg(_game->highestTile())
        .arg(_game->moves())
        .arg(bestText(), _variantId, time);
  }
  return QStringLiteral("Skóre: %1  |  Nejlepší: %2  |  %3  |  %4")
      .arg(_game->score())
      .arg(bestText(), _variantId, time);
}

ArcadeGameEnd Game2048Plugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  // The game has no win or loss here: the outcome stays neutral whatever tile was reached, and
  // also when there is no game to report.
  e.outcome = GameOutcome::neutral;
  if (!_game) return e;
  e.score = _game->score();
  // historySubtitle() reads "bestTile" back under this name and expects an integer, so the two
  // must change together.
  e.metadata = Json{{"bestTile", _game->highestTile()},
                    {"moves", _game->moves()},
                    {"boardSize", _variantId.toStdString()}};
  e.details = {
      AppLocalizations::pair(QStringLiteral("Nejlepší dlaždice: "), QStringLiteral("Best tile: ")) +
          QString::number(_game->highestTile()),
      AppLocalizations::pair(QStringLiteral("Tahy: "), QStringLiteral("Moves: ")) +
          QString::number(_game->moves()),
      AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
          formatArcadeDuration(elapsedSeconds)};
  e.title = AppLocalizations::pair(QStringLiteral("Konec hry"), QStringLiteral("Game over"));
  return e;
}

QString Game2048Plugin::historySubtitle(const ArcadeGameResult& result, const QString&) const {
  const auto it = result.metadata.find("bestTile");
  // A result whose metadata lacks the tile, or holds something other than an integer, shows a dash
  // instead of failing in get().
  const QString tile = it != result.metadata.end() && it->is_number_integer()
                           ? QString::number(it->get<qint64>())
                           : QStringLiteral("—");
  return result.variant + QStringLiteral(" • Nejlepší dlaždice: ") + tile + QStringLiteral(" • ") +
         formatArcadeDuration(result.playTimeSeconds);
}

QString Game2048Plugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                            const QString& variantLabel) const {
  // The lists name a size by its id ("4x4"); the choice's label only differs by its sign.
  QString id = variantLabel;
  id.replace(QChar(0x00D7), u'x');
  return id + QStringLiteral(" • ") + formatArcadeDuration(entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeGame2048Plugin() {
  return std::make_unique<Game2048Plugin>();
}

// ---- The board ----

Board2048::Board2048(Game2048Plugin* plugin, QWidget* parent) : QWidget(parent), _plugin(plugin) {
  setObjectName(QStringLiteral("game2048Board"));
  setMinimumSize(160, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("2048"));
}

// The game stays owned by the plugin and must outlive its use here. The repaint is requested even
// for an unchanged pointer, because the tiles behind it may have moved.
void Board2048::setGame(const Game2048* game) {
  _game = game;
  update();
}

QColor Board2048::tileColor(int value) {
  switch (value) {
    case 0:
      return QColor(0xCD, 0xC1, 0xB4);
    case 2:
      return QColor(0xEE, 0xE4, 0xDA);
    case 4:
      return QColor(0xED, 0xE0, 0xC8);
    case 8:
      return QColor(0xF2, 0xB1, 0x79);
    case 16:
      return QColor(0xF5, 0x95, 0x63);
    case 32:
      return QColor(0xF6, 0x7C, 0x5F);
    case 64:
      return QColor(0xF6, 0x5E, 0x3B);
    case 128:
      return QColor(0xED, 0xCF, 0x72);
    case 256:
      return QColor(0xED, 0xCC, 0x61);
    case 512:
      return QColor(0xED, 0xC8, 0x50);
    case 1024:
      return QColor(0xED, 0xC5, 0x3F);
    case 2048:
      return QColor(0xED, 0xC2, 0x2E);
    // Tiles above 2048, from 4096 on, share one dark colour.
    default:
      return QColor(0x3C, 0x3A, 0x32);
  }
}

void Board2048::paintEvent(QPaintEvent*) {
  if (!_game) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The frame is the largest centred square that leaves 16 pixels on the tighter axis: a 400 by
  // 500 widget gives a side of 368 with its corner at (16, 66).
  const qreal side = std::max<qreal>(0, std::min(width(), height()) - 32.0);
  const QRectF frame((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xBB, 0xAD, 0xA0));
  painter.drawRoundedRect(frame, 8, 8);
  const int n = _game->size();
  // What remains after both insets and the n - 1 gaps is split evenly: for a side of 368 and n = 4
  // that is (368 - 12 - 18) / 4 = 84.5.
  const qreal cell = (side - 2 * kFrameInset - kTileGap * (n - 1)) / n;
  int fontSize = n == 3 ? 28 : n == 4 ? 22 : 16;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int value = _game->grid()[r][c];
      const QRectF rect(frame.left() + kFrameInset + c * (cell + kTileGap),
                        frame.top() + kFrameInset + r * (cell + kTileGap), cell, cell);
      painter.setPen(Qt::NoPen);
      painter.setBrush(tileColor(value));
      painter.drawRoundedRect(rect, 4, 4);
      // An empty cell gets its background but no number.
      if (value == 0) continue;
      QFont font = painter.font();
      font.setBold(true);
      // Longer numbers shrink to fit their cell: on a 4×4 board 64 is drawn at 22 pixels, 128 at
      // 20 and 2048 at 18.
      font.setPixelSize(fontSize - (value >= 1000 ? 4 : value >= 100 ? 2 : 0));
      painter.setFont(font);
      // The pale tiles 2 and 4 need dark text; the stronger colours from 8 up take white.
      painter.setPen(value > 4 ? QColor(Qt::white) : QColor(0x77, 0x6E, 0x65));
      painter.drawText(rect, Qt::AlignCenter, QString::number(value));
    }
}

void Board2048::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _dragging = true;
  _start = _last = event->position();
  _speed = {};
  _moved.start();
}

void Board2048::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return;
  // restart() returns the time since the last event and begins the next interval. At least 1 ms is
  // assumed, as two events within the same millisecond would otherwise divide by zero.
  const qint64 ms = std::max<qint64>(1, _moved.restart());
  // Only the latest step counts, in pixels a second: 10 pixels in 20 ms make 500.
  _speed = (event->position() - _last) * (1000.0 / double(ms));
  _last = event->position();
}

void Board2048::mouseReleaseEvent(QMouseEvent* event) {
  if (!_dragging || event->button() != Qt::LeftButton) return;
  _dragging = false;
  // Held still for a moment before letting go: the drag ends at rest.
  if (_moved.elapsed() > 100) _speed = {};
  const QPointF movement = event->position() - _start;
  // Shorter drags pass for clicks. The length is the sum of both axes, so (7, 5) just reaches 12.
  if (_plugin && movement.manhattanLength() >= 12) _plugin->swipe(movement, _speed);
}
