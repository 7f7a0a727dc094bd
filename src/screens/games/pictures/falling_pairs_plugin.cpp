/*
 * Runs a game in which pictures fall one at a time and a tap claims that the current one repeats
 * the one before. create() or setGame() puts a game in _game and starts the frame timer, whose
 * timeouts feed the elapsed milliseconds to advanceFrame(); a tap on the picture reaches
 * tapPicture(). A tap, or a fall that has come to its end, goes on to _afterAction(), which either
 * stops the clock and emits ended() or moves to the next picture and emits changed(). The rules
 * stay in the logic object, and _refresh() copies its state and _flash into the widgets once
 * view() has built them.
 */
#include "screens/games/pictures/falling_pairs_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

// The play area: a rounded panel, tinted while a flash shows, with the falling picture in it.
class FallingPairsPlayArea : public QWidget {
 public:
  // Side of the falling picture in pixels. It sets the widget's size and also the length of the
  // fall, which is the area's height less this.
  static constexpr int kPicture = 88;

  // The grid view reports the index of the tapped cell; with a single cell that index says
  // nothing, so it is dropped.
  explicit FallingPairsPlayArea(std::function<void()> onTap) {
    setObjectName(QStringLiteral("fallingPairsArea"));
    setMinimumHeight(kPicture + 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _picture = new PictureGridView([onTap = std::move(onTap)](int) { onTap(); }, this);
    _picture->setObjectName(QStringLiteral("fallingPairsPicture"));
    _picture->setFixedSize(kPicture, kPicture);
  }
  // Runs on every frame, so the cells are set again only when the file differs; otherwise the
  // picture is just moved. When the same picture comes twice in a row, its cells stay and it
  // simply starts again from the top.
  void show(const QString& file, double progress, std::optional<bool> flash) {
    if (_picture->files() != QStringList{file}) _picture->setCells({file}, 1);
    _progress = progress;
    _flash = flash;
    _place();
    update();
  }
  PictureGridView* picture() const { return _picture; }

 protected:
  // The position depends on the area's size, so it is worked out again from the kept progress.
  void resizeEvent(QResizeEvent*) override { _place(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = !_flash   ? Theme::instance().colors().surfaceContainerHighest
                  : *_flash ? QColor(0x4C, 0xAF, 0x50)
                            : QColor(0xF4, 0x43, 0x36);
    fill.setAlphaF(_flash ? 0.25f : 0.4f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, fill);
  }

 private:
  // Progress 0 puts the picture at the top edge, 1 makes its lower edge touch the bottom. In an
  // area 300 wide and 400 high, progress 0.5 gives x = (300 - 88) / 2 = 106 and y = 0.5 * 312 =
  // 156. An area lower than the picture keeps it at y = 0.
  void _place() {
    _picture->move((width() - kPicture) / 2, int(_progress * std::max(0, height() - kPicture)));
  }
  PictureGridView* _picture;
  double _progress = 0;
  std::optional<bool> _flash;
};

namespace {

constexpr PictureVariantRow kFallingPairsVariants[] = {
    {"easy", "Pomalu", "Slow", "3,0 s na obrázek"},
    {"medium", "Středně", "Medium", "2,2 s na obrázek"},
    {"hard", "Rychle", "Fast", "1,6 s na obrázek"},
};

}  // namespace

// The timers are only set up here; the frame clock starts with a game and the flash timer with a
// flash.
FallingPairsPlugin::FallingPairsPlugin()
    : PictureGamePlugin({.identity = {"falling_pairs", "arrow_downward", 0xFF4CAF50,
                                      "Padající dvojice", "Falling Pairs"},
                         .minimumPictures = GameFallingPairsLogic::kMinimumPictures,
                         .offlineChip = PictureOfflineChip::always,
                         .variants = kFallingPairsVariants}) {
  _frames.setInterval(kFrameMs);
  _frames.setTimerType(Qt::PreciseTimer);
  connect(&_frames, &QTimer::timeout, this, [this] {
    // restart() returns the time since the last frame and begins the next measurement, so the fall
    // keeps its speed when timeouts come late: a frame after 40 ms advances by 40, not by 16.
    const qint64 passed = _sinceFrame.restart();
    advanceFrame(passed);
  });
  _flashTimer.setSingleShot(true);
  _flashTimer.setInterval(kFlashMs);
  connect(&_flashTimer, &QTimer::timeout, this, [this] { finishFlash(); });
}

FallingPairsPlugin::~FallingPairsPlugin() = default;

std::optional<ArcadeLives> FallingPairsPlugin::lives() const {
  if (!_game) return std::nullopt;
  return livesOf(_game->lives(), GameFallingPairsLogic::kLives);
}

// Entering the playing phase starts nothing, as create() and setGame() start the clock themselves.
// The flash is dropped only on the way back to the choice; after the last picture it may run out
// its time and end in finishFlash().
void FallingPairsPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) return;
  _frames.stop();
  if (phase == ArcadePhase::choosing) {
    _flashTimer.stop();
    _flash.reset();
  }
}

// Built on the first call and then reused; the QPointer turns null when the widget is destroyed,
// and the next call builds a new one.
QWidget* FallingPairsPlugin::view() {
  if (_view) return _view;
  QWidget* view = makeView(QStringLiteral("fallingPairsView"), [this] { _refresh(); });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(8);
  auto* previousRow = new QHBoxLayout;
  previousRow->setSpacing(10);
  previousRow->addStretch(1);
  _previousLabel = new QLabel;
  _previousLabel->setObjectName(QStringLiteral("fallingPairsPreviousLabel"));
  QFont bold = _previousLabel->font();
  bold.setBold(true);
  _previousLabel->setFont(bold);
  previousRow->addWidget(_previousLabel);
  _previousBox = new QStackedWidget;
  _previousBox->setFixedSize(56, 56);
  auto* unknown = new QLabel;
  unknown->setObjectName(QStringLiteral("fallingPairsNoPrevious"));
  unknown->setAlignment(Qt::AlignCenter);
  unknown->setPixmap(materialIconPixmap(u"help_outline", 28, QColor(0x9E, 0x9E, 0x9E)));
  unknown->setStyleSheet(QStringLiteral("border: 1px solid palette(mid); border-radius: 8px;"));
  // Must be added first: _refresh() picks this page by index 0 when there is no previous picture.
  _previousBox->addWidget(unknown);
  // The previous picture is for looking at only, so its taps go nowhere.
  _previous = new PictureGridView([](int) {});
  _previous->setObjectName(QStringLiteral("fallingPairsPrevious"));
  _previousBox->addWidget(_previous);
  previousRow->addWidget(_previousBox);
  previousRow->addStretch(1);
  layout->addLayout(previousRow);
  _area = new FallingPairsPlayArea([this] { tapPicture(); });
  layout->addWidget(_area, 1);
  _hint = new QLabel;
  _hint->setObjectName(QStringLiteral("fallingPairsHint"));
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  QFont small = _hint->font();
  small.setPixelSize(12);
  _hint->setFont(small);
  setTextRole(_hint, TextRole::grey);
  layout->addWidget(_hint);
  // Set before the first _refresh(), which returns at once while _view is null.
  _view = view;
  _refresh();
  return view;
}

// The fixed texts are set before the check for a game, so they are filled in even when none has
// been created.
void FallingPairsPlugin::_refresh() {
  if (!_view) return;
  _previousLabel->setText(
      AppLocalizations::pair(QStringLiteral("Předchozí:"), QStringLiteral("Previous:")));
  _hint->setText(AppLocalizations::pair(
      QStringLiteral("Tapni, když padá stejný obrázek jako předchozí"),
      QStringLiteral("Tap when the falling image matches the previous one")));
  if (!_game) return;
  if (_game->previous()) {
    _previous->setCells({*_game->previous()}, 1);
    _previousBox->setCurrentWidget(_previous);
  } else {
    _previousBox->setCurrentIndex(0);
  }
  _area->show(_game->current(), _game->fallProgress(), _flash);
}

// An id that matches no variant starts the easy one. The flash of a game before is dropped first,
// so that it can't tint the new one.
void FallingPairsPlugin::create(const QString& variant) {
  _variantId = variant;
  _flashTimer.stop();
  _flash.reset();
  _game.emplace(_files, arcade_variants::variantOf<FallingPairsVariant>(variant).value_or(
                            FallingPairsVariant::easy));
  // Started together with the frame clock; without it the first frame would count the time since
  // the last frame of an earlier game and the picture would jump.
  _sinceFrame.start();
  _frames.start();
  _refresh();
}

// Takes a copy of the given game with its own variant. A finished game is shown without starting
// the clock.
void FallingPairsPlugin::setGame(const GameFallingPairsLogic& game) {
  _game = game;
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  if (!game.isOver()) {
    _sinceFrame.start();
    _frames.start();
  }
  _refresh();
  emit changed();
}

bool FallingPairsPlugin::isFinished() const { return _game && _game->isOver(); }

qint64 FallingPairsPlugin::currentScore() const { return _game ? _game->score() : 0; }

QStringList FallingPairsPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {AppLocalizations::pair(QStringLiteral("Skóre: "), QStringLiteral("Score: ")) +
              QString::number(_game->score()),
          formatArcadeDuration(elapsedSeconds)};
}

// The number of pictures shown is stored under "images", the key historyTitle() reads back, so
// both must change together.
ArcadeGameEnd FallingPairsPlugin::end(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return gameEnd(GameOutcome::neutral, _game->score(), Json{{"images", _game->shown()}},
                 {timeDetail(elapsedSeconds)}, title());
}

QString FallingPairsPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(
      result.score, QStringLiteral("%1 obrázků").arg(storedNumber(result.metadata, "images")));
}

PictureGridView* FallingPairsPlugin::fallingPicture() const {
  return _area ? _area->picture() : nullptr;
}

QPoint FallingPairsPlugin::fallingPicturePosition() const {
  return _area ? _area->picture()->pos() : QPoint();
}

// Every tap uses up the current picture, right or wrong: the flash tells the result and
// _afterAction() moves on unless the game is over.
void FallingPairsPlugin::tapPicture() {
  if (!_game || _game->isOver()) return;
  _showFlash(_game->tap());
  _afterAction();
}

void FallingPairsPlugin::advanceFrame(qint64 millis) {
  if (!_game || _game->isOver()) return;
  // False means the picture is still on its way down, so only its position is drawn anew.
  if (!_game->advanceFall(millis)) {
    _refresh();
    return;
  }
  // A false result of landed() flashes red; a true one moves on with no flash at all.
  if (!_game->landed()) _showFlash(false);
  _afterAction();
}

// After the last picture next() is not called, so that picture stays on screen under the result.
// Just one of ended() and changed() is emitted for each action.
void FallingPairsPlugin::_afterAction() {
  if (_game->isOver()) {
    _frames.stop();
    _refresh();
    emit ended();
    return;
  }
  _game->next();
  _refresh();
  emit changed();
}

// The next picture comes at once, so the tint of the last result lies behind it as it starts to
// fall. Starting a running timer restarts it, so a second flash within 300 ms gets its full time.
void FallingPairsPlugin::_showFlash(bool right) {
  _flash = right;
  _flashTimer.start();
  _refresh();
}

// Stops the timer too, because a direct call may come before the timeout.
void FallingPairsPlugin::finishFlash() {
  _flashTimer.stop();
  _flash.reset();
  _refresh();
}

std::unique_ptr<ArcadeGamePlugin> makeFallingPairsPlugin() {
  return std::make_unique<FallingPairsPlugin>();
}
