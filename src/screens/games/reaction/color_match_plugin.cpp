/*
 * Plays a find-the-odd-tile colour game inside the shared game page. The plugin holds the rules
 * object, the feedback and the timer, while the board widget keeps no game state: it asks the
 * plugin for the grid and for each tile's shown colour, and hands presses back through a callback.
 * A tap runs the guess, stores the feedback, starts the timer and repaints before the page is told
 * by a signal. Until the timer or a new or restored game clears that feedback, further taps are
 * refused.
 */
#include "screens/games/reaction/color_match_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "screens/games/reaction/reaction_views.h"
#include "widgets/common/theme.h"

namespace {

const QColor kColorMatchGreen(0x4C, 0xAF, 0x50);
const QColor kColorMatchRed(0xF4, 0x43, 0x36);
constexpr int kColorMatchSpacing = 6;

// The level is read back from stored metadata, so an absent or non-numeric value has to give a
// dash instead of failing the conversion.
QString colorMatchLevel(const Json& metadata) {
  const auto it = metadata.find("level");
  if (it == metadata.end() || !it->is_number()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

// Takes a fraction and keeps one decimal: 0.125 becomes "12.5". The callers add the percent sign.
QString colorMatchPercent(double diff) { return QString::number(diff * 100, 'f', 1); }

}  // namespace

// The square grid of tiles, kept square in the middle of its space; a press picks a tile.
class ColorMatchBoard : public QWidget {
 public:
  // The plugin is only borrowed and is read on every paint and press, so it has to outlive the
  // board's use.
  ColorMatchBoard(const ColorMatchPlugin* plugin, std::function<void(int)> onTap)
      : _plugin(plugin), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("colorMatchBoard"));
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  // Both painting and hit testing use this, so a tile is pressed exactly where it is drawn. The
  // tiles share what is left after side - 1 gaps: a 160 × 160 board with side 2 gives (160 - 6) /
  // 2 = 77 per tile, and index 3 is row 1, column 1, starting at 83, 83. Without a game a side of
  // 2 keeps the divisions valid.
  QRectF cellRect(int index) const {
    const int side = _plugin->game() ? _plugin->game()->side() : 2;
    const double extent = std::min(width(), height());
    const double cell = (extent - kColorMatchSpacing * (side - 1)) / side;
    const QPointF origin((width() - extent) / 2, (height() - extent) / 2);
    const int row = index / side;
    const int column = index % side;
    return QRectF(origin.x() + column * (cell + kColorMatchSpacing),
                  origin.y() + row * (cell + kColorMatchSpacing), cell, cell);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton || !_plugin->game()) return;
    // A press in a gap or in the margin around the square matches no tile and does nothing. The
    // loop returns right after the callback, because the tap may change the game whose tiles it is
    // walking.
    for (int i = 0; i < _plugin->game()->totalCells(); ++i) {
      if (cellRect(i).contains(event->position())) {
        _onTap(i);
        return;
      }
    }
  }

  void paintEvent(QPaintEvent*) override {
    if (!_plugin->game()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < _plugin->game()->totalCells(); ++i) {
      p.setBrush(_plugin->shownColor(i));
      p.drawRoundedRect(cellRect(i), 8, 8);
    }
  }

 private:
  const ColorMatchPlugin* _plugin;
  std::function<void(int)> _onTap;
};

ColorMatchPlugin::ColorMatchPlugin()
    : HeldGamePlugin({{"color_match", "palette", 0xFF9C27B0, "Color Match"},
                      "color_match",
                      "normal",
                      arcadeSaveOnPop}) {
  // One tap gives one timeout. The same length is reported to the page as the end delay, so the
  // tint and the wait before the result stay equal.
  _feedbackTimer.setSingleShot(true);
  _feedbackTimer.setInterval(kFeedbackMs);
  connect(&_feedbackTimer, &QTimer::timeout, this, [this] { finishFeedback(); });
}

ColorMatchPlugin::~ColorMatchPlugin() = default;

QList<ArcadeVariantChoice> ColorMatchPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const ColorMatchVariantInfo& v : colorMatchVariants()) {
    // The starting difference is a fraction shown as a whole percent. It is rounded because a
    // double product can fall just short: 0.29 * 100 would truncate to 28, but rounds to 29.
    choices << ArcadeVariantChoice{QLatin1String(v.id), QString::fromUtf8(v.label),
                                   QStringLiteral("%1 životy • počáteční rozdíl %2 %")
                                       .arg(v.lives)
                                       .arg(std::lround(v.startDiff * 100))};
  }
  return choices;
}

// Pairs the lives left with the variant's starting number, so _variantId must belong to the game
// being held.
std::optional<ArcadeLives> ColorMatchPlugin::lives() const {
  if (!_game) return std::nullopt;
  return ArcadeLives{_game->lives, colorMatchVariant(_variantId).lives};
}

QWidget* ColorMatchPlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("colorMatchView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  _chips = new QWidget;
  auto* chips = new QHBoxLayout(_chips);
  chips->setContentsMargins(0, 0, 0, 0);
  _scoreChip = new ReactionInfoChip(QStringLiteral("Skóre"), QStringLiteral("Score"), 18);
  _levelChip = new ReactionInfoChip(QStringLiteral("Level"), QStringLiteral("Level"), 18);
  _diffChip = new ReactionInfoChip(QStringLiteral("Rozdíl"), QStringLiteral("Difference"), 18);
  _gridChip = new ReactionInfoChip(QStringLiteral("Mřížka"), QStringLiteral("Grid"), 18);
  for (ReactionInfoChip* chip : {_scoreChip, _levelChip, _diffChip, _gridChip})
    chips->addWidget(chip, 1);
  layout->addWidget(_chips);
  _board = new ColorMatchBoard(this, [this](int index) { tapCell(index); });
  layout->addWidget(_board, 1);
  // Czech in both languages, as the game has always said it.
  _hint = new QLabel(QStringLiteral("Najdi odlišný čtvereček"));
  _hint->setObjectName(QStringLiteral("colorMatchHint"));
  _hint->setProperty("keepsLanguage", true);
  QFont small = _hint->font();
  small.setPixelSize(13);
  _hint->setFont(small);
  _hint->setAlignment(Qt::AlignCenter);
  // The colour is set now and again on each theme change. The label is the connection's context,
  // so the connection ends with the label and the captured pointer is not used afterwards.
  setReactionLabelColor(_hint, Theme::instance().colors().grey600);
  connect(&Theme::instance(), &Theme::changed, _hint,
          [hint = _hint] { setReactionLabelColor(hint, Theme::instance().colors().grey600); });
  layout->addWidget(_hint);
  // Set before the refresh, which returns early while _view is null and would leave the chips
  // without values.
  _view = view;
  _refresh();
  return view;
}

QWidget* ColorMatchPlugin::board() const { return _board; }

bool ColorMatchPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

void ColorMatchPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  Q_UNUSED(elapsedSeconds)
  _landscape = landscape;
  // Landscape gives this height to the board; the landscape status line carries the score, level,
  // difference and grid instead.
  if (_chips) _chips->setVisible(!landscape);
  if (_hint) _hint->setVisible(!landscape);
}

// A game can be created before the view is built; the chips are then filled by the refresh at the
// end of view().
void ColorMatchPlugin::_refresh() {
  if (!_view || !_game) {
    if (_board) _board->update();
    return;
  }
  _scoreChip->setValue(QString::number(_game->score));
  _levelChip->setValue(QString::number(_game->level));
  _diffChip->setValue(colorMatchPercent(_game->colorDiff) + QStringLiteral(" %"));
  _gridChip->setValue(QStringLiteral("%1×%1").arg(_game->side()));
  _board->update();
}

QColor ColorMatchPlugin::shownColor(int index) const {
  if (!_game) return {};
  const ColorMatchRgb rgb = _game->colorForCell(index);
  const QColor base(rgb.red, rgb.green, rgb.blue);
  if (!_feedback) return base;
  // The tapped tile is decided first, so after a miss it keeps its red and only the odd tile
  // elsewhere gets the weaker green.
  if (index == _feedback->index)
    return Theme::blend(base, _feedback->hit ? kColorMatchGreen : kColorMatchRed, 0.5);
  if (!_feedback->hit && index == _game->oddIndex) return Theme::blend(base, kColorMatchGreen, 0.4);
  return base;
}

void ColorMatchPlugin::tapCell(int index) {
  // Pending feedback blocks the tap before guess() runs, so a quick double tap cannot cost two
  // lives.
  if (!_game || !_playing || _feedback || _game->isGameOver) return;
  if (index < 0 || index >= _game->totalCells()) return;
  const bool hit = _game->guess(index);
  _feedback = Feedback{hit, index};
  _feedbackTimer.start();
  _refresh();
  // The last miss ends the game here, stored at once; the page holds the dialog back while the
  // feedback shows.
  if (_game->isGameOver)
    emit ended();
  else
    emit changed();
}

void ColorMatchPlugin::finishFeedback() {
  // Stopped here as well because this can be called directly, before the timeout; a second call
  // finds no feedback and does nothing.
  _feedbackTimer.stop();
  if (!_feedback) return;
  _feedback.reset();
  _refresh();
}

void ColorMatchPlugin::create(const QString& variant) {
  // Stopping the timer and clearing the feedback belong together: with the timer stopped, feedback
  // left behind would make tapCell refuse every tap in the new game.
  _feedbackTimer.stop();
  _feedback.reset();
  _variantId = variant;
  _game = ColorMatchGame::create(colorMatchVariant(variant));
  _refresh();
}

void ColorMatchPlugin::_restored(const ArcadeSavedGame&) {
  _feedbackTimer.stop();
  _feedback.reset();
  _refresh();
}

void ColorMatchPlugin::setGame(const ColorMatchGame& game, const QString& variant) {
  _game = game;
  _variantId = variant;
  _refresh();
}

QString ColorMatchPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const QString label = arcadeVariantLabel(variants(), _variantId);
  if (!landscape) {
    return label + QStringLiteral("  |  Level ") + QString::number(_game->level) +
           QStringLiteral("  |  ") + formatArcadeDuration(elapsedSeconds);
  }
  // One argument fills both %5 markers, so a side of 4 reads 4×4.
  return QStringLiteral("%1 • skóre %2 • level %3 • rozdíl %4 % • %5×%5 • životy %6 • %7")
      .arg(label)
      .arg(_game->score)
      .arg(_game->level)
      .arg(colorMatchPercent(_game->colorDiff))
      .arg(_game->side())
      .arg(_game->lives)
      .arg(formatArcadeDuration(elapsedSeconds));
}

// The result is neutral and never a win, since play ends by running out of lives. Without a game
// it falls back to level 1 and score 0. The "level" key is the one colorMatchLevel reads for the
// history and the leaderboard, so the two must stay the same.
ArcadeGameEnd ColorMatchPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  const int level = _game ? _game->level : 1;
  e.score = _game ? _game->score : 0;
  e.metadata = Json{{"won", false}, {"level", level}, {"variant", _variantId.toStdString()}};
  e.details = {QStringLiteral("Level: %1").arg(level),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = AppLocalizations::pair(QStringLiteral("Konec hry 🎨"), QStringLiteral("Game over 🎨"));
  return e;
}

QString ColorMatchPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("Level %1").arg(colorMatchLevel(result.metadata)));
}

QString ColorMatchPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  return arcadeRankedSubtitle(variantLabel,
                              QStringLiteral("Level ") + colorMatchLevel(entry.metadata),
                              entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeColorMatchPlugin() {
  return std::make_unique<ColorMatchPlugin>();
}
