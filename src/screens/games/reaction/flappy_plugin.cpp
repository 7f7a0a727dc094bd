/*
 * Connects the flappy game logic to the game page: it paints the world, passes on taps and keys,
 * and advances the game in time with a frame ticker. Frames go through _onFrame, which turns their
 * timestamps into time steps, updates the game and requests a repaint; the view then reads the
 * game through a callback. phaseChanged starts and stops the ticker, and the _playing flag it sets
 * gates both taps and frames. When the game reports its end, the ticker stops and ended is
 * emitted, after which end supplies the score and texts for the result.
 */
#include "screens/games/reaction/flappy_plugin.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

#include "l10n/app_localizations.h"

namespace {

// The caller picks the text for a missing or non-numeric count: the history shows 0, the
// leaderboard a dash.
QString flappyPipes(const Json& metadata, const QString& missing) {
  const auto it = metadata.find("pipes");
  if (it == metadata.end() || !it->is_number()) return missing;
  return QString::number(it->get<qint64>());
}

// Both values are fractions shown as hundredths. Rounding matters because 0.29 * 100 is slightly
// below 29 in floating point and would be cut to 28.
QString flappyDescription(const FlappyVariantInfo& variant) {
  return QStringLiteral("Mezera %1 % • rychlost %2")
      .arg(std::lround(variant.gapHeight * 100))
      .arg(std::lround(variant.pipeSpeed * 100));
}

// Any id other than easy and hard gets the normal label, so an unknown id still has a name.
const char* flappyLabel(const QString& id) {
  if (id == u"easy") return "Lehce";
  if (id == u"hard") return "Těžce";
  return "Normálně";
}

}  // namespace

// The play area: the sky, the pipes, the ground and the bird drawn from the game on every frame,
// the score above and the start hint over the scene while the bird waits.
class FlappyView : public QWidget {
 public:
  // The game is fetched through a function at each paint instead of being held, because it may be
  // missing or replaced while the view lives on.
  FlappyView(std::function<const FlappyGame*()> game, std::function<void()> onTap)
      : _game(std::move(game)), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("flappyPlayArea"));
    // A click here does not move the keyboard focus to this widget; keys are handled by the
    // plugin's keyDown.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(200, 200);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) _onTap();
    event->accept();
  }

  // Positions in the game are fractions of the widget's size, so a pipe at x 0.5 starts at pixel
  // 200 in a view 400 wide and the scene stretches with the window. Later items cover earlier
  // ones, so the order of drawing matters. Without a game only the sky is painted.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x87, 0xCE, 0xEB));
    sky.setColorAt(1, QColor(0x4F, 0xC3, 0xF7));
    p.fillRect(rect(), sky);
    const FlappyGame* game = _game();
    if (!game) return;
    const QColor body(0x4C, 0xAF, 0x50);
    const QColor cap(0x38, 0x8E, 0x3C);
    const double pipeW = FlappyGame::kPipeWidth * w;
    for (const FlappyPipe& pipe : game->pipes) {
      const double x = pipe.x * w;
      const double top = pipe.gapTop * h;
      const double bottom = pipe.gapBottom * h;
      p.fillRect(QRectF(x, 0, pipeW, top), body);
      p.fillRect(QRectF(x, bottom, pipeW, h - bottom), body);
      p.setPen(Qt::NoPen);
      p.setBrush(cap);
      // The caps are wider than the pipe but lie on its side of the gap: the upper one ends at the
      // gap's top and the lower one starts at its bottom, so the opening seen is the one in the
      // game.
      p.drawRoundedRect(QRectF(QPointF(x - 0.015 * w, top - 0.04 * h), QPointF(x + 0.155 * w, top)),
                        3, 3);
      p.drawRoundedRect(
          QRectF(QPointF(x - 0.015 * w, bottom), QPointF(x + 0.155 * w, bottom + 0.04 * h)), 3, 3);
    }
    // Drawn after the pipes to cover their lower ends. In a view 500 high the ground starts at
    // 480, and its top 6 pixels are the green strip.
    p.fillRect(QRectF(0, 0.96 * h, w, 0.04 * h), QColor(0x8D, 0x6E, 0x63));
    p.fillRect(QRectF(0, 0.96 * h, w, 0.012 * h), QColor(0x66, 0xBB, 0x6A));

    const QPointF centre(FlappyGame::kBirdX * w, game->birdY * h);
    const double rx = FlappyGame::kBirdWidth / 2 * w;
    const double ry = FlappyGame::kEdgeMargin * h;
    p.setPen(Qt::NoPen);
    p.setBrush(game->isGameOver ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xFF, 0xEE, 0x58));
    p.drawEllipse(centre, rx, ry);
    p.setBrush(Qt::white);
    // The eye's position scales with both radii of the body, but its size uses rx alone, so it
    // stays round when the body is stretched.
    p.drawEllipse(centre + QPointF(0.4 * rx, -0.25 * ry), 0.22 * rx, 0.22 * rx);
    p.setBrush(Qt::black);
    p.drawEllipse(centre + QPointF(0.48 * rx, -0.25 * ry), 0.11 * rx, 0.11 * rx);
    QPainterPath beak;
    beak.moveTo(centre + QPointF(0.85 * rx, 0));
    beak.lineTo(centre + QPointF(1.4 * rx, 0.1 * ry));
    beak.lineTo(centre + QPointF(0.85 * rx, 0.35 * ry));
    beak.closeSubpath();
    p.setBrush(QColor(0xFF, 0xA7, 0x26));
    p.drawPath(beak);

    // The score, large and white with a soft shadow, 16 pixels below the top.
    QFont scoreFont = font();
    scoreFont.setPixelSize(48);
    scoreFont.setBold(true);
    p.setFont(scoreFont);
    const QRectF scoreBox(0, 16, w, 60);
    const QString score = QString::number(game->score);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(scoreBox.translated(2, 2), Qt::AlignHCenter | Qt::AlignTop, score);
    p.setPen(Qt::white);
    p.drawText(scoreBox, Qt::AlignHCenter | Qt::AlignTop, score);

    if (game->waitingForStart) {
      // Czech in both languages, as the game has always said it.
      const QString hint = QStringLiteral("Klepni pro start");
      QFont hintFont = font();
      hintFont.setPixelSize(20);
      hintFont.setBold(true);
      p.setFont(hintFont);
      const QFontMetricsF metrics(hintFont);
      // Leaves 20 pixels on either side of the text and 12 above and below, whatever the font's
      // measurements.
      const QSizeF size(metrics.horizontalAdvance(hint) + 40, metrics.height() + 24);
      const QRectF box(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 140));
      p.drawRoundedRect(box, 12, 12);
      p.setPen(Qt::white);
      p.drawText(box, Qt::AlignCenter, hint);
    }
  }

 private:
  std::function<const FlappyGame*()> _game;
  std::function<void()> _onTap;
};

FlappyPlugin::FlappyPlugin(std::unique_ptr<FrameTicker> ticker)
    : HeldGamePlugin({{"flappy", "flight", 0xFF03A9F4, "Flappy Bird"},
                      "flappy",
                      "normal",
                      arcadeSaveOnGameTabLeft}),
      _ticker(ticker ? std::move(ticker) : std::make_unique<PreciseFrameTicker>()) {
  // Frames are only connected here; the ticker first runs when phaseChanged reports the playing
  // phase.
  connect(_ticker.get(), &FrameTicker::frame, this, [this](qint64 t) { _onFrame(t); });
}

FlappyPlugin::~FlappyPlugin() = default;

QList<ArcadeVariantChoice> FlappyPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const FlappyVariantInfo& variant : flappyVariants()) {
    const QString id = QLatin1String(variant.id);
    choices << ArcadeVariantChoice{id, QString::fromUtf8(flappyLabel(id)),
                                   flappyDescription(variant)};
  }
  return choices;
}

QWidget* FlappyPlugin::view() {
  if (_view) return _view;
  // The callback points into the plugin's own optional game, so a game replaced by create or
  // setGame is picked up at the next paint without touching the view.
  _view = new FlappyView([this]() -> const FlappyGame* { return _game ? &*_game : nullptr; },
                         [this] { tap(); });
  return _view;
}

// A listed key counts as handled even when tap ignores it, for example after the game is over.
bool FlappyPlugin::keyDown(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_W:
      tap();
      return true;
    default:
      return false;
  }
}

void FlappyPlugin::phaseChanged(ArcadePhase phase) {
  _playing = phase == ArcadePhase::playing;
  // Forgets the last timestamp on every change of phase, so the time spent paused is not taken for
  // a step when play goes on.
  _steps.reset();
  if (_playing)
    _ticker->start();
  else
    _ticker->stop();
}

// Without a game or outside the playing phase a tap does nothing.
void FlappyPlugin::tap() {
  if (!_game || !_playing) return;
  _game->flap();
  if (_view) _view->update();
}

void FlappyPlugin::_onFrame(qint64 microseconds) {
  if (!_game || !_playing) return;
  // The first frame after a reset only sets the time reference and gives no step, so the game does
  // not move on it.
  const std::optional<double> step = _steps.next(microseconds);
  if (!step) return;
  const int score = _game->score;
  _game->update(*step);
  if (_view) _view->update();
  if (_game->isGameOver) {
    // Cleared at once, without waiting for phaseChanged, so a further tap or frame cannot reach
    // the finished game. The repaint has already been requested, which lets the bird appear in its
    // game over colour.
    _playing = false;
    _ticker->stop();
    emit ended();
    return;
  }
  // The status line is refreshed only when the score changes, not on every frame.
  if (_game->score != score) emit statusChanged();
}

// The id is kept beside the game because statusLine and end need it; the time reference of the
// previous game is dropped.
void FlappyPlugin::create(const QString& variant) {
  _variantId = variant;
  _game = FlappyGame::create(flappyVariant(variant));
  _steps.reset();
  if (_view) _view->update();
}

// A loaded game needs a new time reference as well: its next frame sets it, and movement starts
// with the one after.
void FlappyPlugin::_restored(const ArcadeSavedGame&) {
  _steps.reset();
  if (_view) _view->update();
}

void FlappyPlugin::setGame(const FlappyGame& game) {
  _game = game;
  if (_view) _view->update();
}

QString FlappyPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  if (!_game) return {};
  return arcadeVariantLabel(variants(), _variantId) + QStringLiteral("  |  🏆 ") +
         QString::number(_game->score) + QStringLiteral("  |  ") +
         formatArcadeDuration(elapsedSeconds);
}

// The score is stored a second time as "pipes", the value flappyPipes reads for the history and
// leaderboard rows. Without a game it is 0.
ArcadeGameEnd FlappyPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  const int score = _game ? _game->score : 0;
  e.score = score;
  e.metadata = Json{{"won", false}, {"pipes", score}, {"variant", _variantId.toStdString()}};
  e.details = {AppLocalizations::pair(QStringLiteral("Překážek: "), QStringLiteral("Obstacles: ")) +
                   QString::number(score),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = AppLocalizations::pair(QStringLiteral("Auč! 🐦"), QStringLiteral("Ouch! 🐦"));
  return e;
}

QString FlappyPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(
      result.score,
      QStringLiteral("🏆 %1 překážek").arg(flappyPipes(result.metadata, QStringLiteral("0"))));
}

QString FlappyPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel) const {
  return arcadeRankedSubtitle(
      variantLabel, QStringLiteral("🏆 ") + flappyPipes(entry.metadata, QStringLiteral("—")),
      entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeFlappyPlugin() { return std::make_unique<FlappyPlugin>(); }
