/*
 * Runs the match-3 page: it builds the views, turns taps into swaps on the game logic, plays their
 * outcome on the board and reports the end. The logic works out a whole move at once, so `_game`
 * is ahead of the screen; `_display` and the board catch up through a chain of single-shot waits,
 * one for the swap and then a shrink and a fall per wave. `_busy` keeps taps, hints and the time
 * limit away from a board that is still catching up, while `_running` tells whether the game is
 * being played. A new or restored game sets its elapsed time and `_running` first, then goes
 * through _resetView(), and only then starts the hint countdown.
 */
#include "screens/games/action/match3_plugin.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/action/match3_board_view.h"
#include "screens/games/result_metadata.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/chip.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

const QColor kMatch3LowRed(0xE5, 0x39, 0x35);

QString match3Text(const char* czech, const char* english) {
  return AppLocalizations::pair(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// An id not known here is shown as it is.
QString match3VariantLabel(const QString& id) {
  if (id == u"moves") return match3Text("Na tahy", "Moves");
  if (id == u"timed") return match3Text("Časovka", "Timed");
  if (id == u"endless") return match3Text("Nekonečná", "Endless");
  return id;
}

// A stored result without the number of matches shows a dash.
QString match3MatchesText(const Json& metadata) {
  const std::optional<qint64> matches = stored_result::integer(metadata, "matches");
  return matches ? QString::number(*matches) : QStringLiteral("—");
}

// One of the chips above the board: a bold value over a small grey caption.
QLabel* match3InfoLabel(QVBoxLayout* column, const QString& name, int pixels, bool bold) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  column->addWidget(label);
  return label;
}

// The view re-reads its texts when the language changes.
class Match3GameView : public QWidget {
 public:
  explicit Match3GameView(std::function<void()> retranslate)
      : _retranslate(std::move(retranslate)) {}

 protected:
  // Qt delivers LanguageChange to the widget itself, so the plug-in only has to hand in the
  // callback that sets its texts again.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _retranslate) _retranslate();
  }

 private:
  std::function<void()> _retranslate;
};

}  // namespace

QString Match3EmojiSet::label() const { return AppLocalizations::pair(czech, english); }

// The list is built once and lives until the program ends, so references to its sets can be kept.
const QList<Match3EmojiSet>& Match3EmojiSet::all() {
  static const QList<Match3EmojiSet> sets = {
      {QStringLiteral("camp"),
       QStringLiteral("Tábor"),
       QStringLiteral("Camp"),
       {QStringLiteral("\u26FA"), QStringLiteral("\U0001F525"), QStringLiteral("\U0001F3B8"),
        QStringLiteral("\U0001F9ED"), QStringLiteral("\U0001F332"), QStringLiteral("\U0001F97E")}},
      {QStringLiteral("sweets"),
       QStringLiteral("Sladkosti"),
       QStringLiteral("Sweets"),
       {QStringLiteral("\U0001F36C"), QStringLiteral("\U0001F36D"), QStringLiteral("\U0001F369"),
        QStringLiteral("\U0001F36A"), QStringLiteral("\U0001F9C1"), QStringLiteral("\U0001F36B")}},
      {QStringLiteral("fruit"),
       QStringLiteral("Ovoce"),
       QStringLiteral("Fruit"),
       {QStringLiteral("\U0001F34E"), QStringLiteral("\U0001F347"), QStringLiteral("\U0001F34B"),
        QStringLiteral("\U0001F349"), QStringLiteral("\U0001F353"), QStringLiteral("\U0001F95D")}},
  };
  return sets;
}

// An unknown id, for example from a stored game, gives the first set, so the caller always gets a
// usable one.
const Match3EmojiSet& Match3EmojiSet::byId(const QString& id) {
  for (const Match3EmojiSet& set : all())
    if (set.id == id) return set;
  return all().first();
}

Match3Plugin::Match3Plugin()
    : HeldGamePlugin({{"match3", "auto_awesome_mosaic", 0xFFE91E63, "Trojice", "Match 3"},
                      "match3",
                      "moves",
                      // Saved while it goes on: the application paused, the page left.
                      arcadeSaveOnPause | arcadeSaveOnPop}) {
  // No interval is set here because each stage of a move starts this timer with its own length.
  _waveTimer.setSingleShot(true);
  connect(&_waveTimer, &QTimer::timeout, this, [this] { finishWaveWait(); });
  _shakeTimer.setSingleShot(true);
  _shakeTimer.setInterval(kShakeMs);
  connect(&_shakeTimer, &QTimer::timeout, this, [this] { finishShake(); });
  _hintTimer.setSingleShot(true);
  _hintTimer.setInterval(kHintMs);
  connect(&_hintTimer, &QTimer::timeout, this, [this] { showHint(); });

  // Forth and back, for the whole life of the page.
  _hintPulse.setKeyValues({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
  // The duration covers the way up and the way down. Both ends of the loop have the value 0, so it
  // repeats without a jump.
  _hintPulse.setDuration(2 * kHintPulseMs);
  _hintPulse.setEasingCurve(QEasingCurve::InOutSine);
  _hintPulse.setLoopCount(-1);
  connect(&_hintPulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (_board) _board->setHintLevel(value.toDouble());
  });
  _hintPulse.start();
  _lowPulse.setKeyValues({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
  _lowPulse.setDuration(2 * kLowPulseMs);
  _lowPulse.setEasingCurve(QEasingCurve::InOutSine);
  _lowPulse.setLoopCount(-1);
  // This pulse is not started here: _updateLowProgress() runs it only while a game is running out.
  connect(&_lowPulse, &QVariantAnimation::valueChanged, this, [this] { _refreshChips(); });
}

Match3Plugin::~Match3Plugin() = default;

// The texts are made anew at each call, so _retranslate() can pass a fresh list to the selector
// after a change of language.
QList<ArcadeVariantChoice> Match3Plugin::variants() const {
  return {{QStringLiteral("moves"), match3VariantLabel(QStringLiteral("moves")),
           match3Text("25 tahů", "25 moves"), QStringLiteral("swipe"), color()},
          {QStringLiteral("timed"), match3VariantLabel(QStringLiteral("timed")),
           match3Text("2 minuty", "2 minutes"), QStringLiteral("timer"), color()},
          {QStringLiteral("endless"), match3VariantLabel(QStringLiteral("endless")),
           match3Text("Dokud existuje tah", "While a move exists"), QStringLiteral("all_inclusive"),
           color()}};
}

// ---- Views ----

QWidget* Match3Plugin::view() {
  // Built on the first call; later calls return the same widget.
  if (_view) return _view;
  auto* view = new Match3GameView([this] { _retranslate(); });
  view->setObjectName(QStringLiteral("match3View"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 8);
  _chips = new QWidget;
  _chips->setObjectName(QStringLiteral("match3Chips"));
  auto* row = new QHBoxLayout(_chips);
  row->setContentsMargins(0, 0, 0, 4);
  // Makes one column of value over caption and stores both labels in the members passed by
  // reference, for _refreshChips() to fill. The equal stretch gives the three columns the same
  // share of the row.
  const auto chip = [row](const QString& name, QLabel*& value, QLabel*& caption) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    value = match3InfoLabel(column, name + QStringLiteral("Value"), 15, true);
    caption = match3InfoLabel(column, name + QStringLiteral("Caption"), 11, false);
    row->addLayout(column, 1);
  };
  chip(QStringLiteral("match3Score"), _scoreValue, _scoreCaption);
  chip(QStringLiteral("match3Progress"), _progressValue, _progressCaption);
  chip(QStringLiteral("match3Combo"), _comboValue, _comboCaption);
  layout->addWidget(_chips);
  _board = new Match3BoardView([this](int cell) { tapTile(cell); });
  layout->addWidget(_board, 1);
  _view = view;
  _retranslate();
  _refresh();
  return view;
}

QWidget* Match3Plugin::preGameView() {
  if (_preGame) return _preGame;
  auto* panel = new Match3GameView([this] { _retranslate(); });
  panel->setObjectName(QStringLiteral("match3Choice"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  _selector = new ArcadeVariantSelector(
      icon(), color(), title(), variants(), _variantId,
      [this](const QString& id) {
        // The id is stored before the signal, so whoever reacts to it already finds the new
        // variant here.
        _variantId = id;
        emit variantRequested(id);
      },
      [this] { emit startRequested(); });
  _selector->setObjectName(QStringLiteral("match3VariantSelector"));

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("match3TileSets"));
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 8);
  _tileSetHeading = new QLabel;
  _tileSetHeading->setObjectName(QStringLiteral("match3TileSetHeading"));
  _tileSetHeading->setAlignment(Qt::AlignCenter);
  QFont bold = _tileSetHeading->font();
  bold.setBold(true);
  _tileSetHeading->setFont(bold);
  headerLayout->addWidget(_tileSetHeading);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  chips->addStretch(1);
  _tileSets = new QButtonGroup(header);
  _tileSets->setExclusive(true);
  for (const Match3EmojiSet& set : Match3EmojiSet::all()) {
    auto* button = new Chip;
    button->setObjectName(QStringLiteral("match3TileSet_") + set.id);
    button->setCheckable(true);
    button->setChecked(set.id == _emojiSet);
    // The property links a button to its set; _retranslate() and setEmojiSet() find the set
    // through it.
    button->setProperty("tileSet", set.id);
    _tileSets->addButton(button);
    chips->addWidget(button);
    // clicked comes from the player only. The setChecked() calls in setEmojiSet() do not emit it,
    // so the two do not call each other in a circle.
    connect(button, &QAbstractButton::clicked, this, [this, id = set.id] { setEmojiSet(id); });
  }
  chips->addStretch(1);
  headerLayout->addLayout(chips);
  _selector->setHeader(header);
  layout->addWidget(_selector, 1);
  _preGame = panel;
  _retranslate();
  return panel;
}

// The game view and the choice are built separately and each calls this, so every widget is tested
// before use.
void Match3Plugin::_retranslate() {
  if (_tileSetHeading) _tileSetHeading->setText(match3Text("Sada dílků", "Tile set"));
  if (_tileSets) {
    for (QAbstractButton* button : _tileSets->buttons()) {
      const Match3EmojiSet& set = Match3EmojiSet::byId(button->property("tileSet").toString());
      button->setText(set.emojis.mid(0, 3).join(QString()) + u' ' + set.label());
      // The label's width depends on the language, so the button is fitted to its new text.
      button->adjustSize();
    }
  }
  if (_selector) _selector->setChoices(variants());
  if (_scoreCaption) _scoreCaption->setText(match3Text("Skóre", "Score"));
  if (_comboCaption) _comboCaption->setText(match3Text("Nejv. kombo", "Best combo"));
  _refreshChips();
}

void Match3Plugin::setEmojiSet(const QString& id) {
  _emojiSet = id;
  if (_tileSets) {
    // The group is exclusive: checking the new button releases the old one, and setChecked(false)
    // on the still checked button has no effect. The order of the loop therefore does not matter.
    for (QAbstractButton* button : _tileSets->buttons())
      button->setChecked(button->property("tileSet").toString() == id);
  }
  if (_board) _board->setEmojis(Match3EmojiSet::byId(id).emojis);
}

void Match3Plugin::_refreshChips() {
  // Before the game view is built there are no labels to fill. All of them are made together, so
  // testing one is enough.
  if (!_progressValue) return;
  // Without a game the caption follows the chosen variant, and the values keep what they last
  // showed.
  const Match3Variant variant = _game ? _game->variant : match3VariantFromId(_variantId);
  _progressCaption->setText(variant == Match3Variant::moves   ? match3Text("Tahy", "Moves")
                            : variant == Match3Variant::timed ? match3Text("Zbývá", "Remaining")
                                                              : match3Text("Čas", "Time"));
  if (!_game) return;
  _scoreValue->setText(QString::number(_game->score));
  const QString progress = progressLabel();
  const qsizetype colon = progress.indexOf(QStringLiteral(": "));
  // The caption already names the value, so a leading name is cut off: "Moves: 20" becomes "20". A
  // label without a colon and a space, such as a plain time, stays whole.
  _progressValue->setText(colon >= 0 ? progress.mid(colon + 2) : progress);
  _comboValue->setText(QStringLiteral("×") + QString::number(_game->maxCombo));
  const bool low = isLowProgress();
  // The red of a running-out game is the game's own, the same in both schemes.
  setTextInk(_progressValue, low ? kMatch3LowRed : QColor());
  setTextInk(_progressCaption, low ? kMatch3LowRed : QColor());
  setTextRole(_progressCaption, TextRole::grey);
  setTextRole(_scoreCaption, TextRole::grey);
  setTextRole(_comboCaption, TextRole::grey);
  // The flagged value swells and shrinks with the pulse.
  const double pulse = isLowProgressPulsing() ? _lowPulse.currentValue().toDouble() : 0.0;
  QFont font = _progressValue->font();
  // The size of a low value goes from 15 * 0.92, rounded to 14, at the bottom of the pulse to 15 *
  // 1.08, rounded to 16, at its top. Otherwise it is 15.
  font.setPixelSize(int(std::lround(15 * (low ? 0.92 + 0.16 * pulse : 1.0))));
  _progressValue->setFont(font);
}

// The tiles are not passed on here: setTiles() stops the shrinking and falling, and this is called
// in the middle of a move too.
void Match3Plugin::_refresh() {
  if (_chips) _chips->setVisible(!_landscape);
  if (_board) {
    _board->setEmojis(Match3EmojiSet::byId(_emojiSet).emojis);
    _board->setSelected(_selected);
    _board->setHintCells(_hint);
  }
  _refreshChips();
}

bool Match3Plugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

// ---- Life of a game ----

void Match3Plugin::_resetView() {
  _waveTimer.stop();
  _shakeTimer.stop();
  _cancelHint();
  _lowPulse.stop();
  _move = {};
  _wave = 0;
  _waveWait = WaveWait::none;
  _busy = false;
  _selected.reset();
  // Allows _finishGame() to report an end again, this time for the new game.
  _finishing = false;
  _personalBest = false;
  _endDelayMs = 0;
  _display = _game ? std::optional(_game->board) : std::nullopt;
  if (_board) {
    // Tiles that were still shaking would otherwise go on shaking with the new game's values.
    _board->shake({});
    _board->setTiles(_display.value_or(QList<int>()));
  }
  _updateLowProgress();
  _refresh();
}

void Match3Plugin::create(const QString& variant) {
  _variantId = variant;
  _game = GameMatch3Logic::create(match3VariantFromId(variant), _emojiSet);
  _elapsed = 0;
  _running = true;
  _resetView();
  // Has to follow _resetView(), which cancels the hint countdown.
  _scheduleHint();
}

// Needs `_game` to hold the restored game already. The saved tile set replaces the one chosen on
// the page, and a game that was already over does not start running.
void Match3Plugin::_restored(const ArcadeSavedGame& saved) {
  setEmojiSet(_game->emojiSet);
  _elapsed = saved.elapsedSeconds;
  _running = !_game->isGameOver;
  _resetView();
  _scheduleHint();
}

// Takes a copy of a ready game and shows it as if it had just been started; the elapsed time is
// left as it was.
void Match3Plugin::setGame(const GameMatch3Logic& game) {
  _game = game;
  _variantId = match3VariantId(game.variant);
  setEmojiSet(game.emojiSet);
  _running = !game.isGameOver;
  _resetView();
  _scheduleHint();
}

void Match3Plugin::variantShown(const QString& id) {
  _variantId = id;
  if (_selector) _selector->setSelectedId(id);
}

void Match3Plugin::phaseChanged(ArcadePhase phase) {
  // Playing needs both the phase and a game that is not over, so a finished game does not run
  // again when the phase says playing.
  _running = phase == ArcadePhase::playing && _game && !_game->isGameOver;
  // Everything below is for leaving play. In phases other than the choice the wave timer goes on,
  // so a move already made is still played to its end on the board.
  if (_running) return;
  _cancelHint();
  _updateLowProgress();
  if (phase == ArcadePhase::choosing) {
    // Back at the choice: the board of the last game goes with it.
    _waveTimer.stop();
    _shakeTimer.stop();
    _busy = false;
    _selected.reset();
    _display.reset();
    _game.reset();
    if (_selector) _selector->setSelectedId(_variantId);
  }
}

// Takes over the clock, which this class does not count itself. The new time is stored first,
// because the low warning, the chips and the time limit all read `_elapsed`.
void Match3Plugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  const bool turned = landscape != _landscape;
  _elapsed = elapsedSeconds;
  _landscape = landscape;
  if (turned && _chips) _chips->setVisible(!landscape);
  _updateLowProgress();
  _refreshChips();
  // The time of a timed game runs out between moves; during a move it waits for its end.
  if (_running && !_busy && _timeIsUp()) {
    _game->endGame();
    _finishGame();
  }
}

bool Match3Plugin::_timeIsUp() const {
  return _game && _game->variant == Match3Variant::timed && kTimedSeconds - _elapsed <= 0;
}

QString Match3Plugin::progressLabel() const {
  if (!_game) return {};
  switch (_game->variant) {
    case Match3Variant::moves:
      // Shown as no less than zero, also if more moves were used than the limit.
      return match3Text("Tahy: ", "Moves: ") +
             QString::number(std::max(0, GameMatch3Logic::kMoves - _game->movesUsed));
    case Match3Variant::timed:
      return formatArcadeDuration(std::max<qint64>(0, kTimedSeconds - _elapsed));
    case Match3Variant::endless:
      break;
  }
  return formatArcadeDuration(_elapsed);
}

// The last 5 moves or the last 10 seconds count as low. With 25 moves that begins when 20 have
// been used. The endless game never gets there.
bool Match3Plugin::isLowProgress() const {
  if (!_game) return false;
  switch (_game->variant) {
    case Match3Variant::moves:
      return GameMatch3Logic::kMoves - _game->movesUsed <= 5;
    case Match3Variant::timed:
      return kTimedSeconds - _elapsed <= 10;
    case Match3Variant::endless:
      break;
  }
  return false;
}

void Match3Plugin::_updateLowProgress() {
  if (!_game || !_running) {
    _lowPulse.stop();
  } else if (isLowProgress()) {
    // This is called at every report of the time. Starting only a pulse that stands still lets it
    // swing on, where a restart would throw it back to its beginning.
    if (_lowPulse.state() != QAbstractAnimation::Running) _lowPulse.start();
  } else {
    _lowPulse.stop();
    // Going back to the start leaves the value at 0, so the next pulse does not begin from a
    // half-swollen size.
    _lowPulse.setCurrentTime(0);
  }
  _refreshChips();
}

// Both arguments are unused: the time in the line comes from `_elapsed` through progressLabel().
QString Match3Plugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  if (!_game) return {};
  Q_UNUSED(elapsedSeconds)
  return match3VariantLabel(_variantId) + QStringLiteral("  |  ") +
         match3Text("Skóre: ", "Score: ") + QString::number(_game->score) +
         QStringLiteral("  |  ") + progressLabel();
}

// ---- Taps and moves ----

void Match3Plugin::tapTile(int cell) {
  // While `_busy` is set the board shows a state the logic has already left, so a tap would refer
  // to tiles that may no longer be there.
  if (!_game || !_running || _busy || _game->isGameOver) return;
  // Each accepted tap takes the shown hint away and starts the countdown again, so a hint comes
  // only after a stretch without taps.
  _cancelHint();
  _scheduleHint();
  if (!_selected) {
    _selected = cell;
  } else if (*_selected == cell) {
    _selected.reset();
  } else {
    const int from = *_selected;
    // Neighbours differ by one step in a row or a column. Cells 9 and 17 give 1 + 0 and can be
    // swapped; 7 and 8 follow each other in number but lie at opposite edges and give 1 + 7.
    const int rows = std::abs(from / 8 - cell / 8);
    const int columns = std::abs(from % 8 - cell % 8);
    if (rows + columns == 1) {
      _doSwap(from, cell);
      return;
    }
    // A tap on a tile further away moves the selection there instead of refusing the tap.
    _selected = cell;
  }
  _refresh();
}

void Match3Plugin::_doSwap(int a, int b) {
  // This one call settles the whole move in the logic, with all its waves. From here on `_game`
  // holds the final board, and `_move` keeps the steps for the screen.
  Match3SwapResult result = _game->trySwap(a, b);
  _selected.reset();
  if (!result.accepted) {
    _refresh();
    if (_board) _board->shake({a, b});
    // `_busy` stays unset after a refusal, so the player can tap again while the pair is still
    // shaking.
    _shakeTimer.start();
    return;
  }
  _cancelHint();
  _busy = true;
  _move = std::move(result);
  _wave = 0;
  // The swap is repeated on the displayed board, as the logic's own board is already past the
  // removals and cannot show the two tiles side by side.
  if (_display) std::swap((*_display)[a], (*_display)[b]);
  if (_board) _board->setTiles(_display.value_or(QList<int>()));
  _refresh();
  // The score and the moves left show at once; the board catches up wave by wave.
  emit changed();
  _waveWait = WaveWait::swap;
  _waveTimer.start(kSwapMs);
  if (_game->isGameOver) {
    // The game is reported as over at once, though its last move is still to be seen. The delay
    // covers that: a move of two waves takes kSwapMs + 2 * (kShrinkMs + kFallMs).
    _endDelayMs = kSwapMs + int(_move.steps.size()) * (kShrinkMs + kFallMs);
    _finishGame();
  }
}

// Moves the display one stage on: from the swap to the first shrink, from a shrink to its fall,
// from a fall to the next wave. It stops the timer itself, so it can also be called before the
// time is up, and it does nothing when no stage is waiting.
void Match3Plugin::finishWaveWait() {
  _waveTimer.stop();
  switch (_waveWait) {
    case WaveWait::none:
      return;
    case WaveWait::swap:
      _showWave();
      return;
    case WaveWait::shrink: {
      // The index is in range: _showWave() checked it before it set the shrink stage, and it
      // changes only after the fall.
      const Match3Step& step = _move.steps[_wave];
      _display = step.board;
      if (_board) _board->fall(step.board, step.drops);
      _waveWait = WaveWait::fall;
      _waveTimer.start(kFallMs);
      return;
    }
    case WaveWait::fall:
      ++_wave;
      _showWave();
      return;
  }
}

void Match3Plugin::_showWave() {
  // Reached after the last wave, or straight after the swap if the move has no steps.
  if (_wave >= _move.steps.size()) {
    _endMove();
    return;
  }
  const Match3Step& step = _move.steps[_wave];
  if (_board) _board->shrink({step.removed.begin(), step.removed.end()});
  _waveWait = WaveWait::shrink;
  _waveTimer.start(kShrinkMs);
}

void Match3Plugin::_endMove() {
  _waveWait = WaveWait::none;
  // The logic's board: the last wave's, or the shuffled one.
  _display = _game->board;
  if (_board) _board->setTiles(_game->board);
  _busy = false;
  // Kept aside because the move is cleared before the message about the shuffle is shown.
  const bool shuffled = _move.shuffled;
  _move = {};
  _updateLowProgress();
  _refresh();
  if (shuffled && _view) {
    showSnackBar(_view, match3Text("Žádný možný tah — mřížka zamíchána",
                                   "No possible move — board shuffled"));
  }
  // Not running means the end was already reported when the move was made, or play was left
  // meanwhile. Neither needs another end or a hint.
  if (!_running) return;
  if (_game->isGameOver || _timeIsUp()) {
    // Time that ran out during the waves is noticed here. The logic does not know the clock, so it
    // has to be told that the game is over before the result is taken.
    _game->endGame();
    _finishGame();
    return;
  }
  _scheduleHint();
}

// An empty set ends the shake on the board, and the hint countdown starts over from this moment.
void Match3Plugin::finishShake() {
  _shakeTimer.stop();
  if (_board) _board->shake({});
  _scheduleHint();
}

// ---- Hint ----

void Match3Plugin::_scheduleHint() {
  // Any earlier countdown is dropped, so at most one hint is pending, and none when the game is
  // not running.
  _hintTimer.stop();
  if (_running && _game && !_game->isGameOver) _hintTimer.start();
}

void Match3Plugin::_cancelHint() {
  _hintTimer.stop();
  _hint.reset();
  if (_board) _board->setHintCells(std::nullopt);
}

void Match3Plugin::showHint() {
  _hintTimer.stop();
  // The timer may fire during a move. The hint is then skipped, because it would point at places
  // on the logic's board that the screen does not show yet; _endMove() starts a new countdown.
  if (!_game || !_running || _busy) return;
  _hint = _game->findHint();
  if (_board) _board->setHintCells(_hint);
}

// ---- The end ----

int Match3Plugin::starsFor(Match3Variant variant, int score) {
  struct Thresholds {
    int three;
    int two;
  };
  const Thresholds t = variant == Match3Variant::moves   ? Thresholds{5000, 2000}
                       : variant == Match3Variant::timed ? Thresholds{8000, 3000}
                                                         : Thresholds{15000, 5000};
  // The limits themselves count: in the moves variant 5000 gives three stars, 2000 two and 1999
  // one. No score gives fewer than one.
  return score >= t.three ? 3 : score >= t.two ? 2 : 1;
}

void Match3Plugin::_finishGame() {
  // The end can be reached from a swap, from the clock and from the last wave. The flag lets only
  // the first of them through, so the signal is emitted once per game.
  if (_finishing) return;
  _finishing = true;
  _running = false;
  _cancelHint();
  _lowPulse.stop();
  // Against the best stored before this result joins them.
  const std::shared_ptr<ArcadeGameResult> best =
      _scores ? _scores->getBest(resultGameId(), _variantId) : nullptr;
  // With nothing stored the score is compared with 0: a first result is a record if it has any
  // points, and a score equal to the best is not one.
  _personalBest = _game->score > (best ? best->score : 0);
  _refreshChips();
  emit ended();
}

// Without a game only the neutral outcome and the title are filled in.
ArcadeGameEnd Match3Plugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  e.title = title();
  if (!_game) return e;
  const int stars = starsFor(_game->variant, _game->score);
  e.score = _game->score;
  // These keys are stored with the result. "matches" and "stars" are read back by the rows of the
  // results below, so renaming them would leave older results without those values.
  e.metadata =
      Json{{"matches", _game->matchesTotal},       {"maxCombo", _game->maxCombo},
           {"specials", _game->specialsTriggered}, {"emojiSet", _game->emojiSet.toStdString()},
           {"variant", _variantId.toStdString()},  {"stars", stars},
           {"isPersonalBest", _personalBest}};
  // Always three signs, the earned ones first: two stars give "★★☆".
  e.details << QString(stars, QChar(u'★')) + QString(3 - stars, QChar(u'☆'));
  if (_personalBest) e.details << match3Text("Nový osobní rekord! 🏆", "New personal record! 🏆");
  e.details << match3Text("Trojice: ", "Matches: ") + QString::number(_game->matchesTotal)
            << match3Text("Nejvyšší kombo: ×", "Best combo: ×") + QString::number(_game->maxCombo)
            << match3Text("Bomby: ", "Bombs: ") + QString::number(_game->specialsTriggered)
            << match3Text("Čas: ", "Time: ") + formatArcadeDuration(elapsedSeconds);
  return e;
}

// ---- Rows of the results ----

QString Match3Plugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1 trojic").arg(match3MatchesText(result.metadata)));
}

QString Match3Plugin::historySubtitle(const ArcadeGameResult& result,
                                      const QString& variantLabel) const {
  QString stars;
  // A result without stars, or with fewer than one, gets no stars at all, and its row begins with
  // the variant.
  if (const std::optional<qint64> n = stored_result::integer(result.metadata, "stars");
      n && *n >= 1) {
    // Held to 3 so that the count of empty stars cannot go below zero: a stored 5 shows three full
    // ones.
    const int filled = int(std::min<qint64>(*n, 3));
    stars = QString(filled, QChar(u'★')) + QString(3 - filled, QChar(u'☆')) + QStringLiteral("  ");
  }
  return stars + variantLabel + QStringLiteral(" • ") +
         formatArcadeDuration(result.playTimeSeconds);
}

QString Match3Plugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return arcadeRankedSubtitle(variantLabel,
                              match3MatchesText(entry.metadata) + QStringLiteral(" trojic"),
                              entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeMatch3Plugin() { return std::make_unique<Match3Plugin>(); }
