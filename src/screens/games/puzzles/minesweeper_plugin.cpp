/*
 * Runs a minesweeper game on the game page, with its own clock, a two-step tap, flags, and a field
 * that can be zoomed and panned. The board widget turns mouse, touch and wheel input into cell
 * calls on the plugin and paints straight from the plugin's state. Uncovering and chording end in
 * _afterMove(), which refreshes and then emits ended or changed. The zoom transform lives in the
 * plugin; the board applies it when painting and inverts it to find the cell under a pointer. The
 * clock waits until the first uncovering has taken effect. Points hold the column in x and the row
 * in y, while the cell methods take the row first.
 */
#include "screens/games/puzzles/minesweeper_plugin.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "screens/games/puzzles/puzzle_widgets.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/common/theme.h"

namespace {

struct MinesweeperVariant {
  const char* id;
  const char* label;
  int rows, cols, mines;
};

constexpr MinesweeperVariant kMinesweeperVariants[] = {
    {"beginner", "Začátečník 9×9", 9, 9, 10},
    {"intermediate", "Střední 16×16", 16, 16, 40},
    {"expert", "Expert 16×30", 16, 30, 99},
};

const MinesweeperVariant& minesweeperVariant(const QString& id) {
  for (const MinesweeperVariant& v : kMinesweeperVariants)
    if (id == QLatin1String(v.id)) return v;
  // An unknown id gets the beginner field, the same id the constructor passes to its base.
  return kMinesweeperVariants[0];
}

constexpr qreal kCellGap = 1.5;
constexpr int kLongPressMs = 500;
// At 1.0 the whole field fits the widget, as cellRect() lays it out, so zooming out stops there.
constexpr qreal kMinZoom = 1.0;
constexpr qreal kMaxZoom = 5.0;
// One wheel notch (120) zooms by about a fifth.
constexpr qreal kWheelZoomPerUnit = 1.0015;

QColor numberColour(int n) {
  switch (n) {
    case 1:
      return QColor(0x15, 0x65, 0xC0);
    case 2:
      return QColor(0x2E, 0x7D, 0x32);
    case 3:
      return QColor(0xC6, 0x28, 0x28);
    case 4:
      return QColor(0x28, 0x35, 0x93);
    case 5:
      return QColor(0x6D, 0x4C, 0x41);
    case 6:
      return QColor(0x00, 0x83, 0x8F);
    case 7:
      return QColor(0x21, 0x21, 0x21);
    case 8:
      return QColor(0x75, 0x75, 0x75);
    default:
      return Qt::black;
  }
}

}  // namespace

MinesweeperPlugin::MinesweeperPlugin()
    : HeldGamePlugin({{"minesweeper", "grid_on", 0xFF607D8B, "Hledání min", nullptr, true},
                      "minesweeper",
                      "beginner",
                      arcadeSaveOnPause | arcadeSaveOnDetach}) {
  // Each timeout counts as one second in tick(), so the interval and the increment there belong
  // together.
  _clock.setInterval(1000);
  connect(&_clock, &QTimer::timeout, this, [this] { tick(); });
}

QList<ArcadeVariantChoice> MinesweeperPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  // "min" in the subtitle is Czech for "mines", not minutes: the expert entry reads "99 min".
  for (const MinesweeperVariant& v : kMinesweeperVariants)
    choices << ArcadeVariantChoice{QLatin1String(v.id), QString::fromUtf8(v.label),
                                   QStringLiteral("%1 min").arg(v.mines), QStringLiteral("grid_on"),
                                   QColor(0x60, 0x7D, 0x8B)};
  return choices;
}

QWidget* MinesweeperPlugin::view() {
  // Built once and reused; the QPointer turns null if the widget is destroyed, and the next call
  // then builds a new view.
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("minesweeperView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  _banner = new QLabel;
  _banner->setObjectName(QStringLiteral("minesweeperBanner"));
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setWordWrap(true);
  layout->addWidget(_banner);
  _board = new MinesweeperBoard(this);
  layout->addWidget(_board, 1);
  _stats = new PuzzleStatRow({{QStringLiteral("Miny"), QStringLiteral("Mines")},
                              {QStringLiteral("Zbývá"), QStringLiteral("Remaining")},
                              {QStringLiteral("Odkryto"), QStringLiteral("Revealed")},
                              {QStringLiteral("Čas"), QStringLiteral("Time")}},
                             QStringLiteral("minesweeperStat"));
  layout->addWidget(_stats);
  _view = view;
  _refresh();
  return view;
}

// The text above the field. The finished states are tested before the prompt for the first tap; an
// empty string makes _refresh() hide the label.
QString MinesweeperPlugin::banner() const {
  if (!_game) return {};
  if (_game->isGameOver()) return QStringLiteral("Konec hry — šlápl/a jsi na minu!");
  if (_game->isWon()) return QStringLiteral("Výhra! Všechny miny nalezeny!");
  if (_game->firstClick()) return QStringLiteral("Klepni na libovolnou buňku pro zahájení");
  return {};
}

// The page's elapsed time is ignored because the plugin counts its own seconds. Landscape hides
// the counters and switches zooming off.
void MinesweeperPlugin::showElapsed(qint64, bool landscape) {
  if (_stats) _stats->setVisible(!landscape);
  if (_board) _board->_zoomable = !landscape;
  _refresh();
}

// Starts or stops the clock with the phase. A restored game whose first click is behind it starts
// counting here; a fresh one waits for uncoverCell().
void MinesweeperPlugin::phaseChanged(ArcadePhase phase) {
  _phase = phase;
  if (phase == ArcadePhase::choosing) _transformController.reset();
  // The clock runs while the game is played once its mines lie.
  if (phase == ArcadePhase::playing && _game && !_game->firstClick()) {
    // start() on a running timer would begin the second anew and lose the part already passed.
    if (!_clock.isActive()) _clock.start();
  } else {
    _clock.stop();
  }
  _refresh();
}

void MinesweeperPlugin::tick() {
  // _playing() comes first because _game is dereferenced right after it; the same order is used in
  // the other input methods.
  if (!_playing() || _game->firstClick()) return;
  // Time stands still while the view exists but is not mounted.
  if (_view && !AppNavigator::isMounted(_view)) return;
  ++_elapsed;
  _refresh();
  // The time changed but no move was made, so this is statusChanged and not changed.
  emit statusChanged();
}

void MinesweeperPlugin::_refresh() {
  // Comes before the check for a game, so the board is repainted even when there is none;
  // paintEvent() then draws nothing.
  if (_board) _board->update();
  if (!_game) return;
  if (_banner) {
    const QString text = banner();
    _banner->setText(text);
    _banner->setVisible(!text.isEmpty());
    // Small type on blue is for the prompt before the first tap; the win and the loss get bold
    // text on green or red.
    const bool small = !_game->isGameOver() && !_game->isWon();
    const QString background = _game->isGameOver() ? QStringLiteral("#FFCDD2")
                               : _game->isWon()    ? QStringLiteral("#C8E6C9")
                                                   : QStringLiteral("#E3F2FD");
    _banner->setStyleSheet(QStringLiteral("background: %1; color: #212121; padding: 6px; %2")
                               .arg(background, small ? QStringLiteral("font-size: 12px;")
                                                      : QStringLiteral("font-weight: bold;")));
  }
  if (!_stats) return;
  // The number of cells to uncover for a win: a beginner field has 81 - 10 = 71. statusLine()
  // computes the same total.
  const int safe = _game->rows() * _game->cols() - _game->mines();
  _stats->setValue(0, QString::number(_game->mines()));
  _stats->setValue(1, QString::number(_game->remainingMines()));
  _stats->setValue(2, QStringLiteral("%1/%2").arg(_game->uncoveredSafe()).arg(safe));
  _stats->setValue(3, formatArcadeDuration(_elapsed));
}

bool MinesweeperPlugin::keyDown(QKeyEvent* event) {
  if (!_playing()) return false;
  const auto moveCursor = [this](int dRow, int dCol) {
    // Held inside the field, without wrapping to the opposite edge.
    _cursor.setY(std::clamp(_cursor.y() + dRow, 0, _game->rows() - 1));
    _cursor.setX(std::clamp(_cursor.x() + dCol, 0, _game->cols() - 1));
    _refresh();
  };
  switch (event->key()) {
    case Qt::Key_Up:
      moveCursor(-1, 0);
      return true;
    case Qt::Key_Down:
      moveCursor(1, 0);
      return true;
    case Qt::Key_Left:
      moveCursor(0, -1);
      return true;
    case Qt::Key_Right:
      moveCursor(0, 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
      const MinesweeperCell& cell = _game->cell(_cursor.y(), _cursor.x());
      // Enter on an open number chords; on other cells it goes to uncoverCell(). The keyboard
      // needs no second press, since the cursor already shows which cell is meant.
      if (!cell.isUncovered || cell.isMine || cell.neighborMines == 0) {
        uncoverCell(_cursor.y(), _cursor.x());
      } else {
        chordCell(_cursor.y(), _cursor.x());
      }
      return true;
    }
    case Qt::Key_F:
      // F does what a long press does with the pointer: it sets or removes a flag.
      longPressCell(_cursor.y(), _cursor.x());
      return true;
    default:
      return false;
  }
}

// Opening a covered cell takes two taps: the first selects it, the second on the same cell
// uncovers it, which guards against a slip of the finger. An open number chords at the first tap;
// other open cells do nothing.
void MinesweeperPlugin::tapCell(int row, int col) {
  if (!_game || !_game->contains(row, col)) return;
  const MinesweeperCell& cell = _game->cell(row, col);
  if (cell.isUncovered) {
    if (!cell.isMine && cell.neighborMines > 0) chordCell(row, col);
    return;
  }
  const QPoint at(col, row);
  // _selected may be empty, and an empty optional never equals a point, so a first tap falls
  // through to the selection below.
  if (_selected == at) {
    // Cleared before the uncovering, so the selection colour is gone when the move's signals go
    // out.
    _selected.reset();
    _refresh();
    uncoverCell(row, col);
    return;
  }
  // A tap on a different covered cell simply moves the selection there.
  _selected = at;
  _refresh();
}

void MinesweeperPlugin::longPressCell(int row, int col) {
  if (!_playing() || !_game->contains(row, col)) return;
  _game->toggleFlag(row, col);
  _refresh();
  // Flagging alters the count of remaining mines in the status line but does not pass through
  // _afterMove(), so neither changed nor ended is emitted.
  emit statusChanged();
}

void MinesweeperPlugin::uncoverCell(int row, int col) {
  if (!_playing() || !_game->contains(row, col)) return;
  // Read before uncover(), which may clear it. The clock starts when the flag goes from true to
  // false, so a call that leaves it set does not start the time.
  const bool wasFirst = _game->firstClick();
  _game->uncover(row, col);
  if (wasFirst && !_game->firstClick()) _clock.start();
  _afterMove();
}

void MinesweeperPlugin::chordCell(int row, int col) {
  if (!_playing() || !_game->contains(row, col)) return;
  // A chord that reports false has done nothing, so there is no refresh and no signal.
  if (!_game->chord(row, col)) return;
  _afterMove();
}

// Common end of uncovering and chording. The widgets are refreshed first, so listeners see the new
// state; a finishing move stops the clock and emits ended in place of changed.
void MinesweeperPlugin::_afterMove() {
  _refresh();
  if (_game->isGameOver() || _game->isWon()) {
    _clock.stop();
    if (_board) _board->_highlight.reset();
    emit ended();
    return;
  }
  emit changed();
}

void MinesweeperPlugin::create(const QString& variant) {
  const MinesweeperVariant& v = minesweeperVariant(variant);
  // Stopped first, so no tick of the previous game runs into the new one; uncoverCell() starts it
  // again.
  _clock.stop();
  // Taken from the table entry, so after a fallback the id matches the field that is really
  // played.
  _variantId = QLatin1String(v.id);
  _game.emplace(v.rows, v.cols, v.mines);
  _elapsed = 0;
  _selected.reset();
  _cursor = {};
  // The old zoom and offset belonged to another field, perhaps of another shape, so the new one
  // starts fully in view.
  _transformController.reset();
  if (_board) _board->_highlight.reset();
  _refresh();
}

// Resets what surrounds the restored game: selection, cursor, zoom and tint. The clock stays
// stopped until phaseChanged() reports playing.
void MinesweeperPlugin::_restored(const ArcadeSavedGame& saved) {
  _clock.stop();
  // A negative saved time would show a wrong clock and raise the score, so it counts as 0.
  _elapsed = std::max<qint64>(0, saved.elapsedSeconds);
  _selected.reset();
  _cursor = {};
  _transformController.reset();
  if (_board) _board->_highlight.reset();
  _refresh();
}

QString MinesweeperPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  if (!_game) return {};
  return QStringLiteral("%1  |  Miny %2  |  Zbývá %3  |  Odkryto %4/%5  |  Čas %6")
      .arg(arcadeVariantLabel(variants(), _variantId))
      .arg(_game->mines())
      .arg(_game->remainingMines())
      .arg(_game->uncoveredSafe())
      .arg(_game->rows() * _game->cols() - _game->mines())
      .arg(formatArcadeDuration(elapsedSeconds));
}

ArcadeGameEnd MinesweeperPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  const bool won = _game->isWon();
  e.outcome = won ? GameOutcome::win : GameOutcome::lose;
  // A win gives 100 points a mine less one a second, never below 0: 99 mines in 120 s make 9900 -
  // 120 = 9780, while 10 mines in 1200 s make 0. A loss scores 0.
  e.score = won ? std::max<qint64>(0, 100 * qint64(_game->mines()) - elapsedSeconds) : 0;
  e.metadata = Json{{"won", won}, {"mines", _game->mines()}, {"variant", _variantId.toStdString()}};
  const QString time = formatArcadeDuration(elapsedSeconds);
  if (won) {
    e.details = {AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) + time,
                 AppLocalizations::pair(QStringLiteral("Min: "), QStringLiteral("Mines: ")) +
                     QString::number(_game->mines())};
    e.title = AppLocalizations::pair(QStringLiteral("Výhra! 🎉"), QStringLiteral("You won! 🎉"));
  } else {
    e.details = {QStringLiteral("Šlápl/a jsi na minu po ") + time + u'.'};
    e.title = QStringLiteral("Boom! 💥");
  }
  return e;
}

QString MinesweeperPlugin::historyTitle(const ArcadeGameResult& result) const {
  // Points are named for a win alone, since end() gives every loss 0.
  if (arcadeResultWon(result)) return QStringLiteral("Výhra — %1 bodů").arg(result.score);
  return QStringLiteral("Prohra");
}

std::optional<ArcadeRowBadge> MinesweeperPlugin::historyBadge(
    const ArcadeGameResult& result) const {
  return ArcadeRowBadge::outcome(arcadeResultWon(result), QStringLiteral("emoji_events"));
}

QList<ArcadeVariantChoice> MinesweeperPlugin::leaderboardSwitcherChoices() const {
  return arcadeShortVariantChoices(variants());
}

std::unique_ptr<ArcadeGamePlugin> makeMinesweeperPlugin() {
  return std::make_unique<MinesweeperPlugin>();
}

// ---- The minefield ----

MinesweeperBoard::MinesweeperBoard(MinesweeperPlugin* plugin, QWidget* parent)
    : QWidget(parent), _plugin(plugin) {
  setObjectName(QStringLiteral("minesweeperBoard"));
  setMinimumSize(160, 100);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Without tracking, moves would arrive only while a button is held, and the tint under a
  // hovering pointer would not work.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Hledání min"));
  // Two fingers pinch; one finger still comes as the mouse (taps and drags).
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
  _longPress.setSingleShot(true);
  _longPress.setInterval(kLongPressMs);
  connect(&_longPress, &QTimer::timeout, this, [this] {
    // _pressed is emptied by a pan or a pinch, so a late timeout finds no cell to flag.
    // _longPressed tells the release that this press is used up and must not count as a tap too.
    if (!_pressed || !_plugin) return;
    _longPressed = true;
    _plugin->longPressCell(_pressed->y(), _pressed->x());
  });
}

// The cell's place before zooming; painting and hit testing both add the transform themselves. The
// field is fitted into the widget less 4 px a side and centred.
QRectF MinesweeperBoard::cellRect(int row, int col) const {
  if (!_plugin || !_plugin->_game) return {};
  const MinesweeperGame& game = *_plugin->_game;
  const qreal aspect = qreal(game.cols()) / game.rows();
  const qreal w = width() - 8.0, h = height() - 8.0;
  // The tighter dimension decides. For 16×30 in a 608×408 widget, 600 / 400 = 1.5 is below the
  // aspect 1.875, so the field is 600×320, and a cell is (600 - 43.5) / 30 = 18.55 px wide.
  const QSizeF board = w / h > aspect ? QSizeF(aspect * h, h) : QSizeF(w, w / aspect);
  const QPointF origin((width() - board.width()) / 2, (height() - board.height()) / 2);
  const qreal cell = (board.width() - kCellGap * (game.cols() - 1)) / game.cols();
  return QRectF(origin.x() + col * (cell + kCellGap), origin.y() + row * (cell + kCellGap), cell,
                cell);
}

QTransform MinesweeperBoard::_shown() const {
  // With zooming off the plain layout is shown, but the stored transform is kept and applies again
  // once zooming is back on.
  return _zoomable && _plugin ? _plugin->_transformController : QTransform();
}

void MinesweeperBoard::_zoomBy(qreal factor, QPointF centre) {
  // Written as a negation so that NaN is turned away together with zero and negative factors.
  if (!_plugin || !_zoomable || !(factor > 0)) return;
  QTransform& transform = _plugin->_transformController;
  // The transform is built from shifts and even scaling alone, so m11 is the whole zoom.
  const qreal scale = transform.m11();
  const qreal next = std::clamp(scale * factor, kMinZoom, kMaxZoom);
  // At a limit the clamp leaves the scale as it was: 5.0 times 1.2 is still 5.0, and there is
  // nothing to do.
  if (qFuzzyCompare(next, scale)) return;
  // The point under `centre` stays under it.
  const qreal f = next / scale;
  // Qt applies the factors from left to right, so these steps follow the existing zoom and work in
  // widget pixels. With the centre at x = 100 and f = 2, a point shown at 100 stays, and one at
  // 150 moves to 200.
  transform *= QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(f, f) *
               QTransform::fromTranslate(centre.x(), centre.y());
  update();
}

void MinesweeperBoard::_panBy(QPointF delta) {
  if (!_plugin || !_zoomable) return;
  // Appended after the zoom, so the field follows the pointer pixel for pixel at any scale.
  _plugin->_transformController *= QTransform::fromTranslate(delta.x(), delta.y());
  update();
}

void MinesweeperBoard::wheelEvent(QWheelEvent* event) {
  // A plain wheel turn is left to the parent, which may want to scroll.
  if (!_zoomable || !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  // The power makes the zoom even in both directions: +120 gives about 1.2 and -120 about 0.84, so
  // a notch forth and back returns to the same scale.
  _zoomBy(std::pow(kWheelZoomPerUnit, event->angleDelta().y()), event->position());
  event->accept();
}

bool MinesweeperBoard::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      const QPointF centre = mapFromGlobal(pinch->centerPoint());
      // scaleFactor() is the change since the last event and not since the start of the pinch, so
      // it can be multiplied in each time; the movement of the centre is added in the same way.
      if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        _zoomBy(pinch->scaleFactor(), centre);
      if (pinch->changeFlags() & QPinchGesture::CenterPointChanged)
        _panBy(pinch->centerPoint() - pinch->lastCenterPoint());
      // A pinch is no tap and no long press.
      _longPress.stop();
      // With the pressed cell forgotten, lifting the fingers does not end in tapCell().
      _pressed.reset();
      gestures->accept(pinch);
    }
    return true;
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The value of a native zoom is a relative change: 0.1 means a factor of 1.1.
      _zoomBy(1.0 + gesture->value(), gesture->position());
      return true;
    }
  }
  return QWidget::event(event);
}

std::optional<QPoint> MinesweeperBoard::_cellAt(QPointF shownPosition) const {
  if (!_plugin || !_plugin->_game) return std::nullopt;
  // The pointer is taken back through the zoom, so it can be compared with the unzoomed cells.
  const QPointF position = _shown().inverted().map(shownPosition);
  const MinesweeperGame& game = *_plugin->_game;
  // Each cell is widened by half the gap, 0.75 px a side, so a tap between two cells still hits
  // one. Outside the field the result is empty.
  for (int r = 0; r < game.rows(); ++r)
    for (int c = 0; c < game.cols(); ++c)
      if (cellRect(r, c)
              .adjusted(-kCellGap / 2, -kCellGap / 2, kCellGap / 2, kCellGap / 2)
              .contains(position))
        return QPoint(c, r);
  return std::nullopt;
}

bool MinesweeperBoard::_isNumber(QPoint at) const {
  if (!_plugin || !_plugin->_game) return false;
  const MinesweeperCell& cell = _plugin->_game->cell(at.y(), at.x());
  return cell.isUncovered && !cell.isMine && cell.neighborMines > 0;
}

// The first match wins: flag, then selection, then neighbour of the highlighted number, then the
// theme's colour. The caller must have made sure that there is a plugin with a game.
QColor MinesweeperBoard::coveredColor(int row, int col) const {
  const MinesweeperCell& cell = _plugin->_game->cell(row, col);
  const QPoint at(col, row);
  if (cell.isFlagged) return QColor(0xFF, 0xCC, 0x80);
  if (_plugin->_selected == at) return QColor(0xFF, 0xF5, 0x9D);
  // Covers the eight cells around the number but not the number itself: a highlight at column 3,
  // row 4 tints columns 2 to 4 in rows 3 to 5.
  if (_highlight && *_highlight != at && std::abs(_highlight->x() - col) <= 1 &&
      std::abs(_highlight->y() - row) <= 1)
    return QColor(0xBB, 0xDE, 0xFB);
  const ColorScheme& colors = Theme::instance().colors();
  return colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
}

void MinesweeperBoard::paintEvent(QPaintEvent*) {
  if (!_plugin || !_plugin->_game) return;
  const MinesweeperGame& game = *_plugin->_game;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(_shown());
  // The unzoomed width; the painter's transform enlarges the text along with the cells. A cell of
  // 18.55 px gets a 10 px font.
  const qreal size = cellRect(0, 0).width();
  for (int r = 0; r < game.rows(); ++r)
    for (int c = 0; c < game.cols(); ++c) {
      const MinesweeperCell& cell = game.cell(r, c);
      const QRectF rect = cellRect(r, c);
      painter.setPen(Qt::NoPen);
      QFont font = painter.font();
      font.setPixelSize(int(std::clamp(size * 0.55, 8.0, 22.0)));
      if (cell.isUncovered) {
        painter.setBrush(cell.isMine ? QColor(0xE5, 0x73, 0x73) : QColor(0xEE, 0xEE, 0xEE));
        painter.drawRoundedRect(rect, 2, 2);
        if (cell.isMine) {
          painter.setFont(font);
          painter.setPen(Qt::black);
          painter.drawText(rect, Qt::AlignCenter, QStringLiteral("💣"));
        } else if (cell.neighborMines > 0) {
          font.setBold(true);
          painter.setFont(font);
          painter.setPen(numberColour(cell.neighborMines));
          painter.drawText(rect, Qt::AlignCenter, QString::number(cell.neighborMines));
        }
        continue;
      }
      painter.setBrush(coveredColor(r, c));
      painter.drawRoundedRect(rect, 2, 2);
      if (cell.isFlagged) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("🚩"));
      }
      const QPoint at(c, r);
      // A selected cell shows the amber frame even when the cursor is on it; the white cursor
      // frame appears only during play.
      if (_plugin->_selected == at) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0xFF, 0xA0, 0x00), 2));
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 2, 2);
      } else if (_plugin->_cursor == at && _plugin->_playing()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 2, 2);
      }
    }
}

void MinesweeperBoard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && _zoomable) {
    _panFrom = event->position();
    return;
  }
  if (event->button() != Qt::LeftButton || !_plugin) return;
  _pressPosition = event->position();
  _pressed = _cellAt(event->position());
  _longPressed = false;
  if (!_pressed) return;
  // A press on a number tints its neighbours for as long as it is held and starts no long press,
  // since there is nothing to flag.
  if (_isNumber(*_pressed)) {
    if (_plugin->_playing()) _highlight = _pressed;
    update();
    return;
  }
  _longPress.start();
}

void MinesweeperBoard::mouseMoveEvent(QMouseEvent* event) {
  // A finger that moves past the drag distance pans the field (a mouse pans by its middle button).
  const bool touch = event->pointingDevice() &&
                     event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
  if (!_panFrom && touch && _zoomable && (event->buttons() & Qt::LeftButton) &&
      (event->position() - _pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
    // Once the finger pans, the press is given up altogether: no flag, no tap and no tint may
    // follow from it.
    _longPress.stop();
    _pressed.reset();
    _highlight.reset();
    // Panning starts from where the finger went down, so the distance that proved the drag is not
    // lost.
    _panFrom = _pressPosition;
  }
  if (_panFrom) {
    _panBy(event->position() - *_panFrom);
    _panFrom = event->position();
    return;
  }
  const std::optional<QPoint> at = _cellAt(event->position());
  // Leaving the cell ends the long press, but the press itself is kept: coming back and letting go
  // there is still a tap.
  if (_pressed && at != _pressed) _longPress.stop();
  // The pointer over a number tints its covered neighbours.
  const std::optional<QPoint> over =
      at && _isNumber(*at) && _plugin && _plugin->_playing() ? at : std::nullopt;
  setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // While the left button is down, the tint set by the press stays as it is.
  if (over != _highlight && !(event->buttons() & Qt::LeftButton)) {
    _highlight = over;
    update();
  }
}

void MinesweeperBoard::mouseReleaseEvent(QMouseEvent* event) {
  // The release that ends a pan is used up here and never becomes a tap.
  if (_panFrom && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    _panFrom.reset();
    return;
  }
  if (event->button() != Qt::LeftButton || !_plugin) return;
  _longPress.stop();
  // Copied and cleared before tapCell(), so the board is already back at rest when the move's
  // signals go out.
  const std::optional<QPoint> pressed = _pressed;
  _pressed.reset();
  _highlight.reset();
  update();
  // A tap must end in the cell where it began and must not have turned into a long press.
  if (!pressed || _longPressed || _cellAt(event->position()) != pressed) return;
  _plugin->tapCell(pressed->y(), pressed->x());
}

void MinesweeperBoard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // No more moves arrive once the pointer is outside, so the tint has to be removed here.
  _highlight.reset();
  update();
}
