/*
 * Runs picture bingo: a drawn picture, its countdown ring and a card to tap. create() and
 * setGame() install a game and start the one-second timer for a running round. Ticks pass through
 * tickDraw() and taps through tapCell() into the game, and _refresh() copies the result to the
 * widgets. The play time comes separately through showElapsed() and counts only towards the score.
 */
#include "screens/games/pictures/bingo_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/theme.h"

// The seconds left of a draw: a ring filled to its share of the draw time, the number inside.
class BingoCountdownRing : public QWidget {
 public:
  BingoCountdownRing() {
    setObjectName(QStringLiteral("bingoCountdown"));
    setFixedSize(32, 32);
  }
  // The total is raised to at least 1 because paintEvent() divides by it.
  void setCountdown(int left, int total) {
    _left = left;
    _total = std::max(1, total);
    update();
  }
  int left() const { return _left; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    // The inset leaves room for the outer half of the 3 px pen, 1.5 px, which the widget's edge
    // would otherwise cut off.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(colors.surfaceContainerHighest, 3));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor(0xFF, 0x98, 0x00), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. So 90 × 16
    // is the top and a negative span runs clockwise: 2 of 4 seconds left give −2880, half the
    // ring. The clamp keeps the share within one full turn.
    p.drawArc(ring, 90 * 16, -int(360 * 16 * std::clamp(_left / qreal(_total), 0.0, 1.0)));
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colors.onSurface);
    p.drawText(rect(), Qt::AlignCenter, QString::number(_left));
  }

 private:
  int _left = 0;
  int _total = 1;
};

namespace {

// The ids must be ones that arcade_variants knows, or create() falls back to easy. The seconds
// here are only text; the ring's total comes from drawSeconds, so the two have to be changed
// together.
constexpr PictureVariantRow kBingoVariants[] = {
    {"easy", "Lehce 3×3 • linie", "Easy 3×3 • line", "5 s na označení"},
    {"medium", "Středně 4×4 • linie", "Medium 4×4 • line", "4 s na označení"},
    {"hard", "Těžce 4×4 • celá karta", "Hard 4×4 • full card", "3 s na označení"},
};

}  // namespace

BingoPlugin::BingoPlugin()
    : PictureGamePlugin(
          {.identity = {"bingo", "apps", 0xFFFF9800, "Obrázkové bingo", "Picture Bingo"},
           .minimumPictures = GameBingoLogic::kMinimumPictures,
           .offlineChip = PictureOfflineChip::always,
           .variants = kBingoVariants}) {
  // Each later start() reuses this interval, and on a running timer it begins the second afresh.
  _drawTimer.setInterval(1000);
  connect(&_drawTimer, &QTimer::timeout, this, [this] { tickDraw(); });
}

BingoPlugin::~BingoPlugin() = default;

// Only stops the timer; starting it is left to create(), setGame() and a right tap.
void BingoPlugin::phaseChanged(ArcadePhase phase) {
  if (phase != ArcadePhase::playing) _drawTimer.stop();
}

void BingoPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  Q_UNUSED(landscape)
  _elapsed = elapsedSeconds;
}

QWidget* BingoPlugin::view() {
  if (_view) return _view;
  QWidget* view = makeView(QStringLiteral("bingoView"), [this] { _refresh(); });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);
  auto* drawRow = new QHBoxLayout;
  drawRow->setSpacing(12);
  drawRow->addStretch(1);
  _prompt = new QLabel;
  _prompt->setObjectName(QStringLiteral("bingoPrompt"));
  QFont bold = _prompt->font();
  bold.setBold(true);
  _prompt->setFont(bold);
  drawRow->addWidget(_prompt);
  // The drawn picture reuses the card's grid widget as a single cell, with a tap handler that does
  // nothing.
  _drawn = new PictureGridView([](int) {});
  _drawn->setObjectName(QStringLiteral("bingoDrawn"));
  _drawn->setFixedSize(64, 64);
  drawRow->addWidget(_drawn);
  _ring = new BingoCountdownRing;
  drawRow->addWidget(_ring);
  drawRow->addStretch(1);
  layout->addLayout(drawRow);
  _card = new PictureGridView([this](int cell) { tapCell(cell); });
  _card->setObjectName(QStringLiteral("bingoCard"));
  _card->setCornerRadius(6);
  layout->addWidget(_card, 1);
  // _refresh() returns while _view is null and uses the widgets unchecked afterwards, so this
  // belongs after they are built and before the call.
  _view = view;
  _refresh();
  return view;
}

void BingoPlugin::_refresh() {
  if (!_view) return;
  // Set ahead of the game check, so the prompt has its text even when there is no game yet.
  _prompt->setText(
      AppLocalizations::pair(QStringLiteral("Losovaný obrázek:"), QStringLiteral("Drawn image:")));
  if (!_game) return;
  // There may be no current draw; the picture is then hidden and its old cell left alone.
  _drawn->setVisible(_game->currentDraw().has_value());
  if (_game->currentDraw()) _drawn->setCells({*_game->currentDraw()}, 1);
  _ring->setCountdown(_game->drawCountdown(),
                      arcade_variants::infoOf(_game->variant()).drawSeconds);
  _card->setCells(_game->card(), _game->gridSize(), _game->gridSize());
  _card->setMarked(_game->marked());
}

void BingoPlugin::create(const QString& variant) {
  _variantId = variant;
  _elapsed = 0;
  _game.emplace(GameBingoLogic::create(
      arcade_variants::variantOf<BingoVariant>(variant).value_or(BingoVariant::easy), _files));
  // Started once the new game is in place; a timer still running from an earlier round is reset,
  // so the first tick comes a full second later.
  _drawTimer.start();
  _refresh();
}

void BingoPlugin::setGame(const GameBingoLogic& game) {
  _game = game;
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  // A won game needs no countdown, and tickDraw() would ignore its ticks.
  if (!game.isWon()) _drawTimer.start();
  _refresh();
  emit changed();
}

bool BingoPlugin::isFinished() const { return _game && _game->isWon(); }

qint64 BingoPlugin::currentScore() const { return _game ? _game->score(_elapsed) : 0; }

QStringList BingoPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {errorsDetail(_game->errors()), formatArcadeDuration(elapsedSeconds)};
}

ArcadeGameEnd BingoPlugin::end(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return gameEnd(GameOutcome::win, _game->score(elapsedSeconds), Json{{"errors", _game->errors()}},
                 {errorsDetail(_game->errors()), timeDetail(elapsedSeconds)},
                 QStringLiteral("BINGO! 🎉"));
}

// Reads the "errors" key that end() writes, as leaderboardSubtitle() does too; renaming it in one
// place breaks the others.
QString BingoPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1 chyb").arg(storedNumber(result.metadata, "errors")));
}

QString BingoPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                         const QString& variantLabel) const {
  return arcadeRankedSubtitle(variantLabel,
                              storedNumber(entry.metadata, "errors") + QStringLiteral(" chyb"),
                              entry.playTimeSeconds);
}

void BingoPlugin::tapCell(int cell) {
  if (!_game || _game->isWon()) return;
  const int errorsBefore = _game->errors();
  const bool right = _game->tapCell(cell);
  // A tap that is neither right nor counted as an error, say 2 errors before and after, changes
  // nothing to show, so it ends without refresh or signal.
  if (!right && _game->errors() == errorsBefore) return;
  if (right && !_game->isWon()) _drawTimer.start();  // the next draw gets its whole time
  _refresh();
  // On a win the countdown stops before ended() goes out, and ended() takes the place of
  // changed().
  if (_game->isWon()) {
    _drawTimer.stop();
    emit ended();
    return;
  }
  emit changed();
}

// Updates the widgets but emits no signal, so listeners to changed() hear of taps and not of
// ticks.
void BingoPlugin::tickDraw() {
  if (!_game || _game->isWon()) return;
  _game->tickDraw();
  _refresh();
}

std::unique_ptr<ArcadeGamePlugin> makeBingoPlugin() { return std::make_unique<BingoPlugin>(); }
