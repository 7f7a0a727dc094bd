/*
 * Runs the picture search game against a clock of its own and shows it as a target, a time bar and
 * a grid. Taps and clock ticks both change the game, then redraw through _refresh and signal the
 * status; whichever of them ends the game stops the clock and emits ended(). create and setGame
 * put a game in place and start the clock, and a phase other than playing stops it. The widgets
 * are built on the first view() call, so the game can exist before them.
 */
#include "screens/games/pictures/spot_it_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/theme.h"

// The time left as a thin bar: red in the last ten seconds.
class SpotItTimeBar : public QWidget {
 public:
  SpotItTimeBar() {
    setObjectName(QStringLiteral("spotItTimeBar"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setLeft(int seconds) {
    _left = seconds;
    update();
  }
  // The limit counts as red: 11 seconds left is still the primary colour, 10 is red.
  bool isRed() const { return _left <= 10; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(track, colors.surfaceContainerHighest);
    // With a 60-second game, 45 seconds left fills three quarters of the width. The clamp keeps
    // the bar inside its track whatever setLeft was given.
    const qreal fraction = std::clamp(_left / qreal(GameSpotItLogic::kSeconds), 0.0, 1.0);
    QPainterPath done;
    done.addRoundedRect(QRectF(0, 0, width() * fraction, height()), 4, 4);
    p.fillPath(done, isRed() ? QColor(0xF4, 0x43, 0x36) : colors.primary);
  }

 private:
  // The bar is full until the first setLeft.
  int _left = GameSpotItLogic::kSeconds;
};

namespace {

constexpr PictureVariantRow kSpotItVariants[] = {
    {"easy", "Lehce 3×4", "Easy 3×4", "12 obrázků"},
    {"medium", "Středně 4×5", "Medium 4×5", "20 obrázků"},
    {"hard", "Těžce 5×6", "Hard 5×6", "30 obrázků"},
};

}  // namespace

SpotItPlugin::SpotItPlugin()
    : PictureGamePlugin({.identity = {"spot_it", "search", 0xFF3F51B5, "Rychlé hledání", "Spot It"},
                         .minimumPictures = 1,
                         .offlineChip = PictureOfflineChip::portraitOnly,
                         .variants = kSpotItVariants}) {
  // The clock is only prepared here; it starts with a game in create or setGame.
  _clock.setInterval(1000);
  connect(&_clock, &QTimer::timeout, this, [this] { tick(); });
}

SpotItPlugin::~SpotItPlugin() = default;

// The time played comes from the game, as the page's clock is not used. Without a game it is 0,
// not an empty value.
std::optional<qint64> SpotItPlugin::playTimeSeconds() const {
  return _game ? qint64(_game->secondsPlayed()) : 0;
}

// Only the stop is handled here: entering the playing phase does not start the clock, which create
// or setGame has done by then or does later.
void SpotItPlugin::phaseChanged(ArcadePhase phase) {
  if (phase != ArcadePhase::playing) _clock.stop();
}

QWidget* SpotItPlugin::view() {
  // The pointer clears itself when the widget is destroyed, so a later call builds a new view and
  // sets all the child pointers again.
  if (_view) return _view;
  QWidget* view = makeView(QStringLiteral("spotItView"), [this] { _refresh(); });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);
  auto* targetRow = new QHBoxLayout;
  targetRow->addStretch(1);
  _prompt = new QLabel;
  _prompt->setObjectName(QStringLiteral("spotItPrompt"));
  QFont bold = _prompt->font();
  bold.setBold(true);
  _prompt->setFont(bold);
  targetRow->addWidget(_prompt);
  // The target is a grid of a single cell whose taps do nothing.
  _target = new PictureGridView([](int) {});
  _target->setObjectName(QStringLiteral("spotItTarget"));
  _target->setFixedSize(56, 56);
  targetRow->addWidget(_target);
  targetRow->addStretch(1);
  layout->addLayout(targetRow);
  _bar = new SpotItTimeBar;
  layout->addWidget(_bar);
  _grid = new PictureGridView([this](int cell) { tapCell(cell); });
  _grid->setObjectName(QStringLiteral("spotItGrid"));
  layout->addWidget(_grid, 1);
  // This has to be set before _refresh, which returns at once while there is no view.
  _view = view;
  _refresh();
  return view;
}

void SpotItPlugin::_refresh() {
  // The label, bar and grids belong to the view, so their plain pointers may be used only while it
  // lives.
  if (!_view) return;
  // The prompt needs no game, so its text is set even before one is created.
  _prompt->setText(AppLocalizations::pair(QStringLiteral("Najdi tento obrázek:"),
                                          QStringLiteral("Find this image:")));
  if (!_game) return;
  _target->setCells({_game->targetFile()}, 1);
  _bar->setLeft(_game->timeLeft());
  _grid->setCells(_game->roundImages(), arcade_variants::infoOf(_game->variant()).columns,
                  arcade_variants::infoOf(_game->variant()).rows);
}

void SpotItPlugin::create(const QString& variant) {
  _variantId = variant;
  // An unknown variant id plays as easy.
  _game.emplace(_files,
                arcade_variants::variantOf<SpotItVariant>(variant).value_or(SpotItVariant::easy));
  // Starting a running timer begins its interval anew, so the new game's first second is a whole
  // one.
  _clock.start();
  _refresh();
}

void SpotItPlugin::setGame(const GameSpotItLogic& game) {
  _game = game;
  // The id is taken from the game's variant, so the labels match a game that did not come through
  // create.
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  if (!game.isOver()) _clock.start();
  _refresh();
  emit statusChanged();
}

bool SpotItPlugin::isFinished() const { return _game && _game->isOver(); }

qint64 SpotItPlugin::currentScore() const { return _game ? _game->hits() : 0; }

QStringList SpotItPlugin::statusParts(qint64 elapsedSeconds) const {
  Q_UNUSED(elapsedSeconds)
  if (!_game) return {};
  return {AppLocalizations::pair(QStringLiteral("Nalezeno: "), QStringLiteral("Found: ")) +
              QString::number(_game->hits()),
          AppLocalizations::pair(QStringLiteral("Zbývá: "), QStringLiteral("Time left: ")) +
              QString::number(_game->timeLeft()) + QStringLiteral(" s")};
}

ArcadeGameEnd SpotItPlugin::end(qint64 elapsedSeconds) const {
  if (!_game) return {};
  // The game has no win or loss, so the outcome is neutral and the hits are the score. The
  // "errors" entry is what historyTitle and leaderboardSubtitle read back, so the key must stay
  // the same in all three.
  return gameEnd(GameOutcome::neutral, _game->hits(), Json{{"errors", _game->errors()}},
                 {errorsDetail(_game->errors()), timeDetail(elapsedSeconds)}, title());
}

QString SpotItPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 nalezeno  •  %2 chyb")
      .arg(result.score)
      .arg(storedNumber(result.metadata, "errors"));
}

QString SpotItPlugin::historySubtitle(const ArcadeGameResult& result,
                                      const QString& variantLabel) const {
  Q_UNUSED(result)
  return variantLabel;
}

QString SpotItPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + storedNumber(entry.metadata, "errors") +
         QStringLiteral(" chyb");
}

void SpotItPlugin::tapCell(int cell) {
  if (!_game) return;
  const GameSpotItLogic::Tap result = _game->tap(cell);
  // An ignored tap changes nothing that is shown, so it needs no redraw or signal.
  if (result == GameSpotItLogic::Tap::ignored) return;
  _refresh();
  emit statusChanged();
  // A miss takes time off the clock, so a tap can end the game as well as a tick.
  if (_game->isOver()) {
    _clock.stop();
    emit ended();
  }
}

void SpotItPlugin::tick() {
  // A tick after the end is dropped, or ended() would be sent twice.
  if (!_game || _game->isOver()) return;
  const bool over = _game->tick();
  _refresh();
  emit statusChanged();
  if (over) {
    // The clock is stopped before the signal, so whoever handles ended() finds it already still.
    _clock.stop();
    emit ended();
  }
}

std::unique_ptr<ArcadeGamePlugin> makeSpotItPlugin() { return std::make_unique<SpotItPlugin>(); }
