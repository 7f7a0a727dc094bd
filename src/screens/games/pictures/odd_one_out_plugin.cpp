/*
 * Runs the hunt for the one differing cell in a grid of equal pictures. A tap goes to the game as
 * a guess, and its cell and outcome are kept in `_feedback` while a timer runs; _refresh draws the
 * grid from the game and the tints from that feedback. Until finishFeedback clears it, further
 * taps are ignored and the end of the game is held back, so the player sees the last answer's
 * colours first.
 */
#include "screens/games/pictures/odd_one_out_plugin.h"

#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/theme.h"

namespace {

constexpr PictureVariantRow kOddOneOutVariants[] = {
    {"easy", "Lehce — jiný obrázek", "Easy — different image", "mřížka od 3×3"},
    {"medium", "Středně — otočený 90°", "Medium — rotated 90°", "mřížka od 3×3"},
    {"hard", "Těžce — otočený 180°", "Hard — rotated 180°", "mřížka od 4×4"},
};

}  // namespace

OddOneOutPlugin::OddOneOutPlugin()
    : LevelPictureGamePlugin(
          {.identity = {"odd_one_out", "difference", 0xFF009688, "Vetřelec", "Odd One Out"},
           .minimumPictures = GameOddOneOutLogic::kMinimumPictures,
           .offlineChip = PictureOfflineChip::always,
           .variants = kOddOneOutVariants}) {
  // One timeout per tap; tapCell starts the timer again for the next one.
  _feedbackTimer.setSingleShot(true);
  _feedbackTimer.setInterval(kFeedbackMs);
  connect(&_feedbackTimer, &QTimer::timeout, this, [this] { finishFeedback(); });
}

OddOneOutPlugin::~OddOneOutPlugin() = default;

std::optional<ArcadeLives> OddOneOutPlugin::lives() const {
  if (!_game) return std::nullopt;
  return livesOf(_game->lives(), GameOddOneOutLogic::kLives);
}

// Going back to the choice drops a pending feedback, so the timer cannot end a game the player has
// left.
void OddOneOutPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::choosing) {
    _feedbackTimer.stop();
    _feedback.reset();
  }
}

// Built once and then reused. `_view` is set last but before _refresh, which uses `_heading` and
// `_grid` unchecked as soon as it finds a view.
QWidget* OddOneOutPlugin::view() {
  if (_view) return _view;
  QWidget* view = makeView(QStringLiteral("oddOneOutView"), [this] { _refresh(); });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);
  _heading = new QLabel;
  _heading->setObjectName(QStringLiteral("oddOneOutHeading"));
  _heading->setAlignment(Qt::AlignCenter);
  QFont bold = _heading->font();
  bold.setBold(true);
  _heading->setFont(bold);
  layout->addWidget(_heading);
  _grid = new PictureGridView([this](int cell) { tapCell(cell); });
  _grid->setObjectName(QStringLiteral("oddOneOutGrid"));
  _grid->setGap(6);
  layout->addWidget(_grid, 1);
  _view = view;
  _refresh();
  return view;
}

// The heading is written even without a game, so it follows a change of language at any time.
void OddOneOutPlugin::_refresh() {
  if (!_view) return;
  _heading->setText(AppLocalizations::pair(QStringLiteral("Najdi vetřelce!"),
                                           QStringLiteral("Find the odd one!")));
  if (!_game) return;
  const GameOddOneOutLogic& game = *_game;
  QStringList cells;
  for (int i = 0; i < game.totalCells(); ++i)
    cells << (i == game.oddIndex() ? game.oddFile() : game.baseFile());
  _grid->setCells(cells, game.gridSize(), game.gridSize());
  // An odd picture that is not turned passes an empty map, which clears the turn left from an
  // earlier round. One quarter turn at cell 4 passes {4: 1}.
  _grid->setQuarterTurns(game.oddQuarterTurns()
                             ? QHash<int, int>{{game.oddIndex(), game.oddQuarterTurns()}}
                             : QHash<int, int>{});
  QHash<int, QColor> tints;
  if (_feedback) {
    const QColor green(0x4C, 0xAF, 0x50), red(0xF4, 0x43, 0x36);
    // After a miss the round stands: its odd cell shows where the picture was.
    if (!_feedback->second) tints.insert(game.oddIndex(), Theme::withOpacity(green, 0.4));
    // Inserted last, so the tapped cell's own tint would win if both fell on one cell. A hit tints
    // one cell green; a miss tints the tapped cell red and the odd one a paler green.
    tints.insert(_feedback->first, Theme::withOpacity(_feedback->second ? green : red, 0.5));
  }
  _grid->setTints(tints);
}

// An unknown variant becomes "easy" in `_variantId` too, so the id and the game agree. Unlike
// setGame, this emits no signal.
void OddOneOutPlugin::create(const QString& variant) {
  _variantId = oddOneOutVariantOf(variant) ? variant : QStringLiteral("easy");
  _game.emplace(_files, oddOneOutVariantOf(_variantId).value_or(OddOneOutVariant::easy));
  _feedbackTimer.stop();
  _feedback.reset();
  _refresh();
}

void OddOneOutPlugin::setGame(const GameOddOneOutLogic& game) {
  _game = game;
  _variantId = QLatin1String(oddOneOutVariantId(game.variant()));
  _feedbackTimer.stop();
  _feedback.reset();
  _refresh();
  emit changed();
}

// Taps outside the grid, after the end or during feedback never reach the game. When a guess ends
// the game only `changed` is emitted here; `ended` waits for finishFeedback.
void OddOneOutPlugin::tapCell(int cell) {
  if (!_game || _game->isGameOver() || _feedback) return;
  if (cell < 0 || cell >= _game->totalCells()) return;
  const bool hit = _game->guess(cell);
  _feedback = std::make_pair(cell, hit);
  _feedbackTimer.start();
  _refresh();
  emit changed();
}

// Works from the timer or from a direct call. Whichever comes first clears the feedback, and a
// second call returns at once, so one tap cannot emit `ended` twice.
void OddOneOutPlugin::finishFeedback() {
  if (!_feedback) return;
  _feedbackTimer.stop();
  _feedback.reset();
  _refresh();
  if (_game && _game->isGameOver()) emit ended();
}

// Stays false while the last answer's colours are shown, in step with the delayed `ended`.
bool OddOneOutPlugin::isFinished() const { return _game && _game->isGameOver() && !_feedback; }

QStringList OddOneOutPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {levelPart(_game->level()), formatArcadeDuration(elapsedSeconds)};
}

std::unique_ptr<ArcadeGamePlugin> makeOddOneOutPlugin() {
  return std::make_unique<OddOneOutPlugin>();
}
