/*
 * Runs the silhouette quiz on two timers that take turns. _round calls tick() while a round is
 * open; an answer, from a tap or from a tick, goes through _afterAnswer(), which stops _round and,
 * unless the game is over, starts the single-shot _answer. Its end leads through finishAnswer() to
 * the next round and back to _round. The game logic holds the state of play, and _refresh() copies
 * it into the question, bar, silhouette and cards. A game can be created before view() is called,
 * so _refresh() does nothing until there is a view.
 */
#include "screens/games/pictures/shadow_match_plugin.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_cards_view.h"

namespace {

const QColor kShadowPurple(0x67, 0x3A, 0xB7);
const QColor kShadowRed(0xF4, 0x43, 0x36);
const QColor kShadowGreen(0x4C, 0xAF, 0x50);

// create() deals easy for an id that variantOf() does not know, so the ids must match the ones
// known there. The seconds are plain text and have to follow the times of the logic.
constexpr PictureVariantRow kShadowMatchVariants[] = {
    {"easy", "Lehce 15 s", "Easy 15 s"},
    {"medium", "Středně 10 s", "Medium 10 s"},
    {"hard", "Těžce 6 s", "Hard 6 s"},
};

// Question, bar and silhouette above the cards, or beside a column of them 220 wide when the
// space is wider than tall.
class ShadowMatchView : public QWidget {
 public:
  static constexpr int kSideColumn = 220;
  static constexpr int kMargin = 12;
  static constexpr int kSpacing = 10;

  ShadowMatchView(QLabel* question, QWidget* bar, QWidget* silhouette, QWidget* options,
                  std::function<void()> retranslate)
      : _question(question),
        _bar(bar),
        _silhouette(silhouette),
        _options(options),
        _retranslate(std::move(retranslate)) {
    for (QWidget* child : {static_cast<QWidget*>(question), bar, silhouette, options})
      child->setParent(this);
  }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _retranslate();
  }
  void resizeEvent(QResizeEvent*) override { _place(); }
  void showEvent(QShowEvent*) override { _place(); }

 private:
  void _place() {
    const QRect area = rect().adjusted(kMargin, kMargin / 2, -kMargin, -kMargin);
    const bool wide = area.width() > area.height();
    QRect left = area;
    if (wide) {
      // In an 800 x 400 view the area is 776 x 382: the cards stand at x = 568, 220 wide, and the
      // rest ends at 557. The + 1 is there because QRect::right() and bottom() name the last pixel
      // inside.
      const int column = std::min(kSideColumn, area.width() / 2);
      left.setRight(area.right() - column - kSpacing);
      _options->setGeometry(area.right() - column + 1, area.top(), column, area.height());
    } else {
      // The cards take a square as wide as the page allows, at most half the height.
      const int side = std::min(area.width(), area.height() / 2);
      _options->setGeometry(area.left(), area.bottom() - side + 1, area.width(), side);
      left.setBottom(area.bottom() - side - kSpacing);
    }
    const int questionHeight = _question->sizeHint().height();
    _question->setGeometry(left.left(), left.top(), left.width(), questionHeight);
    _bar->setGeometry(left.left(), left.top() + questionHeight + 6, left.width(), 6);
    // At 400 x 700 with a question 20 px high the cards start at y = 347, the bar at 32 and the
    // silhouette at 48, which leaves it 289 px and a gap of 10 below. In a very low view its
    // height is held at 0.
    const int shapeTop = left.top() + questionHeight + 6 + 6 + kSpacing;
    _silhouette->setGeometry(left.left(), shapeTop, left.width(),
                             std::max(0, left.bottom() - shapeTop + 1));
  }
  QLabel* _question;
  QWidget* _bar;
  QWidget* _silhouette;
  QWidget* _options;
  std::function<void()> _retranslate;
};

}  // namespace

ShadowMatchTimeBar::ShadowMatchTimeBar() {
  setObjectName(QStringLiteral("shadowMatchTimeBar"));
  setFixedHeight(6);
}

void ShadowMatchTimeBar::setProgress(double progress, bool red) {
  // Held in 0 to 1, so the fill cannot run past the track; 0.25 on a 200 px bar fills 50 px.
  _progress = std::clamp(progress, 0.0, 1.0);
  _red = red;
  update();
}

QColor ShadowMatchTimeBar::fillColor() const { return _red ? kShadowRed : kShadowPurple; }

void ShadowMatchTimeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), 3, 3);
  p.fillPath(track, QColor(0xEE, 0xEE, 0xEE));
  if (_progress <= 0) return;
  QPainterPath done;
  done.addRoundedRect(QRectF(0, 0, width() * _progress, height()), 3, 3);
  p.fillPath(done, fillColor());
}

ShadowMatchPlugin::ShadowMatchPlugin()
    : PictureGamePlugin(
          {.identity = {"shadow-match", "hide_image", 0xFF673AB7, "Stín", "Shadow Match"},
           .minimumPictures = kMinimumPictures,
           .offlineChip = PictureOfflineChip::never,
           .variants = kShadowMatchVariants}) {
  _round.setInterval(kTickMs);
  // Each timeout moves the game on by one step and passes no elapsed time, so uneven timeouts
  // would stretch or shorten a round. Qt's default coarse timer may be 5 % off.
  _round.setTimerType(Qt::PreciseTimer);
  connect(&_round, &QTimer::timeout, this, [this] { tick(); });
  _answer.setSingleShot(true);
  _answer.setInterval(kAnswerMs);
  connect(&_answer, &QTimer::timeout, this, [this] { finishAnswer(); });
}

ShadowMatchPlugin::~ShadowMatchPlugin() = default;

void ShadowMatchPlugin::phaseChanged(ArcadePhase phase) {
  // Any other phase halts both timers. Playing starts neither of them here; create(), setGame()
  // and the answer steps do that.
  if (phase == ArcadePhase::playing) return;
  _round.stop();
  _answer.stop();
}

QWidget* ShadowMatchPlugin::view() {
  if (_view) return _view;
  _question = new QLabel;
  _question->setObjectName(QStringLiteral("shadowMatchQuestion"));
  QFont bold = _question->font();
  bold.setBold(true);
  _question->setFont(bold);
  _bar = new ShadowMatchTimeBar;
  _silhouette = new PictureSilhouetteView;
  _silhouette->setObjectName(QStringLiteral("shadowMatchSilhouette"));
  _options = new PictureCardsView([this](int option) { tapOption(option); });
  _options->setObjectName(QStringLiteral("shadowMatchOptions"));
  _options->setCover(true);
  _options->setGap(8);
  _options->setRadii(8, 6);
  auto* view = new ShadowMatchView(_question, _bar, _silhouette, _options, [this] { _refresh(); });
  view->setObjectName(QStringLiteral("shadowMatchView"));
  _view = view;
  _refresh();
  return view;
}

void ShadowMatchPlugin::_refresh() {
  if (!_view) return;
  _question->setText(
      AppLocalizations::pair(QStringLiteral("Co je na obrázku?"), QStringLiteral("What is this?")));
  if (!_game) return;
  _bar->setProgress(_game->progress(), _game->isTimeRed());
  _silhouette->setFile(_game->shownSilhouette());
  const QStringList shown = _game->shownOptions();
  // The keys are positions in `shown`, so cards and borders must come from the same list. The
  // right card is green even when another was picked; a pick that matches no card leaves the green
  // edge alone.
  QHash<int, PictureCardsView::Border> borders;
  if (const std::optional<ShadowMatchAnswer>& answer = _game->answer()) {
    for (int i = 0; i < shown.size(); ++i) {
      if (shown[i] == answer->correct)
        borders.insert(i, {kShadowGreen, 3});
      else if (shown[i] == answer->picked && !answer->right)
        borders.insert(i, {kShadowRed, 3});
    }
  }
  _options->setCards(shown, 2);
  _options->setBorders(borders);
}

void ShadowMatchPlugin::create(const QString& variant) {
  _variantId = variant;
  // A pause left over from the former game must not run on into this one.
  _answer.stop();
  _game.emplace(_files, arcade_variants::variantOf<ShadowMatchVariant>(variant).value_or(
                            ShadowMatchVariant::easy));
  _round.start();
  _refresh();
}

void ShadowMatchPlugin::setGame(const GameShadowMatchLogic& game) {
  _game = game;
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  _answer.stop();
  _round.stop();
  // An answered game resumes in its pause, an open one in its round; a finished one runs no timer.
  if (!game.isFinished()) {
    if (game.answer())
      _answer.start();
    else
      _round.start();
  }
  _refresh();
  emit changed();
}

bool ShadowMatchPlugin::isFinished() const { return _game && _game->isFinished(); }

qint64 ShadowMatchPlugin::currentScore() const { return _game ? _game->score() : 0; }

QStringList ShadowMatchPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {AppLocalizations::pair(QStringLiteral("Kolo %1 z %2"), QStringLiteral("Round %1 of %2"))
              .arg(_game->shownRound())
              .arg(GameShadowMatchLogic::kRounds),
          formatArcadeDuration(elapsedSeconds)};
}

ArcadeGameEnd ShadowMatchPlugin::end(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return gameEnd(GameOutcome::neutral, _game->score(), Json::object(), {timeDetail(elapsedSeconds)},
                 title());
}

QString ShadowMatchPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 bodů").arg(result.score);
}

QString ShadowMatchPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                               const QString& variantLabel) const {
  Q_UNUSED(entry)
  return variantLabel;
}

void ShadowMatchPlugin::tapOption(int option) {
  // While an answer shows the logic takes no pick: the tap falls on the answered round's cards.
  if (!_game) return;
  // value() gives an empty name for an index outside the list instead of failing, and pick()
  // decides. When it refuses, nothing is redrawn and no timer changes.
  if (!_game->pick(_game->shownOptions().value(option))) return;
  _afterAnswer();
}

void ShadowMatchPlugin::tick() {
  if (!_game || !_game->tick()) return;
  // The tick itself can bring the answer, with no tap; it then goes the same way as a pick.
  if (_game->answer()) {
    _afterAnswer();
    return;
  }
  _refresh();
}

void ShadowMatchPlugin::_afterAnswer() {
  // Needs a game, which both callers have checked. _round stops first so that no tick falls into
  // the pause, and the view is up to date before the signals go out.
  _round.stop();
  _refresh();
  emit changed();
  if (_game->isFinished()) {
    // The page stops the play time and shows the result after the same pause.
    emit ended();
    return;
  }
  _answer.start();
}

void ShadowMatchPlugin::finishAnswer() {
  // Stopped here too, since a direct call can come before the timer's end. The checks below keep a
  // call outside a pause from skipping a round.
  _answer.stop();
  if (!_game || _game->isFinished() || !_game->answer()) return;
  _game->nextRound();
  _round.start();
  _refresh();
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeShadowMatchPlugin() {
  return std::make_unique<ShadowMatchPlugin>();
}
