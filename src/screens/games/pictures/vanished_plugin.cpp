/*
 * Plays rounds of a picture memory game in two phases: a one-second timer counts the memorising
 * time down, then the player picks the missing picture from a row of candidates. The rules live in
 * the held game; the code here turns timer ticks and taps into calls on it and redraws everything
 * from its state in one refresh. The timer belongs to the memorising phase, so dealing a round
 * starts it, and reaching recall, leaving play or ending the game stops it. The view and the game
 * can be created in either order, since the refresh does nothing until both exist.
 */
#include "screens/games/pictures/vanished_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_cards_view.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/theme.h"

namespace {

// The ids must be ones variantOf() knows, because create() falls back to easy for any other. The
// seconds are only text here; the countdown shown comes from the game.
constexpr PictureVariantRow kVanishedVariants[] = {
    {"easy", "Lehce 4 obrázky", "Easy 4 images", "5 s na zapamatování"},
    {"medium", "Středně 6 obrázků", "Medium 6 images", "4 s na zapamatování"},
    {"hard", "Těžce 8 obrázků", "Hard 8 images", "3 s na zapamatování"},
};

}  // namespace

VanishedPlugin::VanishedPlugin()
    : LevelPictureGamePlugin(
          {.identity = {"vanished", "visibility_off", 0xFF9C27B0, "Co zmizelo?", "What Vanished?"},
           .minimumPictures = GameVanishedLogic::kMinimumPictures,
           .offlineChip = PictureOfflineChip::always,
           .variants = kVanishedVariants}) {
  _memorize.setInterval(1000);
  connect(&_memorize, &QTimer::timeout, this, [this] { tickMemorize(); });
  // The candidates' borders keep the colour they were given at the last refresh, so a theme change
  // has to run it again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
}

VanishedPlugin::~VanishedPlugin() = default;

std::optional<ArcadeLives> VanishedPlugin::lives() const {
  if (!_game) return std::nullopt;
  return livesOf(_game->lives(), GameVanishedLogic::kLives);
}

void VanishedPlugin::phaseChanged(ArcadePhase phase) {
  // Stopping a stopped QTimer does nothing, so this may follow the stop in tapCandidate().
  if (phase != ArcadePhase::playing) _memorize.stop();
}

QWidget* VanishedPlugin::view() {
  if (_view) return _view;
  // The candidates' frames are in the scheme's primary colour.
  QWidget* view = makeView(
      QStringLiteral("vanishedView"), [this] { _refresh(); }, true);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);
  _heading = new QLabel;
  _heading->setObjectName(QStringLiteral("vanishedHeading"));
  _heading->setAlignment(Qt::AlignCenter);
  QFont bold = _heading->font();
  bold.setBold(true);
  _heading->setFont(bold);
  layout->addWidget(_heading);
  // Taps on the grid do nothing; only the candidate tiles answer.
  _grid = new PictureGridView([](int) {});
  _grid->setObjectName(QStringLiteral("vanishedGrid"));
  _grid->setGap(8);
  _grid->setCornerRadius(8);
  layout->addWidget(_grid, 1);
  _candidatesRow = new QWidget;
  _candidatesRow->setObjectName(QStringLiteral("vanishedCandidates"));
  auto* row = new QHBoxLayout(_candidatesRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  // A tile knows its position, not its picture: the tap looks up the candidate standing there, so
  // the same tiles serve every round.
  for (int i = 0; i < GameVanishedLogic::kCandidates; ++i) {
    auto* tile = new PictureCardsView([this, i](int) { tapCandidate(i); });
    tile->setObjectName(QStringLiteral("vanishedCandidate%1").arg(i));
    tile->setFixedSize(64, 64);
    tile->setCover(false);
    tile->setRadii(8, 6);
    _candidates << tile;
    row->addWidget(tile);
    row->addStretch(1);
  }
  layout->addWidget(_candidatesRow);
  // Has to be set before the refresh, which returns at once while _view is null.
  _view = view;
  _refresh();
  return view;
}

void VanishedPlugin::_refresh() {
  if (!_view || !_game) return;
  const bool memorizing = _game->phase() == VanishedPhase::memorize;
  _heading->setText(memorizing ? AppLocalizations::pair(QStringLiteral("Zapamatuj si!"),
                                                        QStringLiteral("Memorize!")) +
                                     QStringLiteral("  (%1 s)").arg(_game->memorizeSecondsLeft())
                               : AppLocalizations::pair(QStringLiteral("Který obrázek zmizel?"),
                                                        QStringLiteral("Which image vanished?")));
  const QStringList shown = memorizing ? _game->roundImages() : _game->remaining();
  const int columns = _game->columns();
  // The row count is rounded up: 5 pictures in 3 columns give (5 + 2) / 3 = 2 rows.
  _grid->setCells(shown, columns, int((shown.size() + columns - 1) / columns));
  _candidatesRow->setVisible(!memorizing);
  const QColor primary = Theme::instance().colors().primary;
  for (int i = 0; i < _candidates.size(); ++i) {
    _candidates[i]->setDefaultBorder({primary, 2});
    // value() gives an empty string for a position past the end of the list, where indexing would
    // not be allowed.
    _candidates[i]->setCards({_game->candidates().value(i)}, 1);
  }
}

void VanishedPlugin::create(const QString& variant) {
  _variantId = variant;
  _game.emplace(
      _files, arcade_variants::variantOf<VanishedVariant>(variant).value_or(VanishedVariant::easy));
  _memorize.start();
  _refresh();
}

void VanishedPlugin::setGame(const GameVanishedLogic& game) {
  _game = game;
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  // Stopped first, so that a game seeded in the recall phase or already over does not inherit a
  // running countdown.
  _memorize.stop();
  if (!game.isGameOver() && game.phase() == VanishedPhase::memorize) _memorize.start();
  _refresh();
  emit changed();
}

bool VanishedPlugin::isFinished() const { return _game && _game->isGameOver(); }

QStringList VanishedPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {levelPart(_game->level()), formatArcadeDuration(elapsedSeconds)};
}

void VanishedPlugin::tapCandidate(int candidate) {
  if (!_game) return;
  // The pick changes the game itself, so the phase, grid and candidates read after it may belong
  // to the next round.
  const VanishedPick pick = _game->pick(_game->candidates().value(candidate));
  if (pick == VanishedPick::ignored) return;
  _refresh();
  emit changed();
  if (_game->isGameOver()) {
    _memorize.stop();
    emit ended();
    return;
  }
  // The grid just dealt is memorised from the full time.
  _memorize.start();
}

void VanishedPlugin::tickMemorize() {
  // A tick the game does not accept changes nothing, so there is nothing to redraw.
  if (!_game || !_game->tickMemorize()) return;
  if (_game->phase() == VanishedPhase::recall) _memorize.stop();
  _refresh();
}

std::unique_ptr<ArcadeGamePlugin> makeVanishedPlugin() {
  return std::make_unique<VanishedPlugin>();
}
