#include "screens/games/pictures/slide_puzzle_plugin.h"

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/slide_puzzle_board_view.h"

namespace {

QString slideMoves(const Json& metadata) {
  const auto it = metadata.find("moves");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

QString slideMovesText() {
  return AppLocalizations::pair(QStringLiteral("Tahy: "), QStringLiteral("Moves: "));
}

}  // namespace

SlidePuzzlePlugin::SlidePuzzlePlugin() = default;
SlidePuzzlePlugin::~SlidePuzzlePlugin() = default;

QString SlidePuzzlePlugin::title() const {
  return AppLocalizations::pair(QStringLiteral("Posuvné puzzle"), QStringLiteral("Sliding Puzzle"));
}

QList<ArcadeVariantChoice> SlidePuzzlePlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 3×3"), QStringLiteral("Easy 3×3")),
           QStringLiteral("8 dílků")},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 4×4"), QStringLiteral("Medium 4×4")),
           QStringLiteral("15 dílků")},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 5×5"), QStringLiteral("Hard 5×5")),
           QStringLiteral("24 dílků")}};
}

void SlidePuzzlePlugin::setPicture(const QString& file, const QImage& image) {
  _pictureFile = file;
  _picture = image;
  if (_board) _board->setPicture(image);
}

QStringList SlidePuzzlePlugin::restoredPictureFiles() const {
  return _game ? QStringList{_game->imageFile()} : QStringList();
}

QWidget* SlidePuzzlePlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("slidePuzzleView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  _board = new SlidePuzzleBoardView([this](int position) { tapTile(position); });
  _board->setPicture(_picture);
  layout->addWidget(_board, 1);
  _view = view;
  _refresh();
  return view;
}

bool SlidePuzzlePlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

void SlidePuzzlePlugin::_refresh() {
  if (_board) _board->setGame(_game ? &*_game : nullptr);
}

void SlidePuzzlePlugin::create(const QString& variant) {
  _variantId = variant;
  _game = GameSlidePuzzleLogic::create(
      slidePuzzleVariantOf(variant).value_or(SlidePuzzleVariant::easy), _pictureFile);
  _elapsed = 0;
  _refresh();
}

void SlidePuzzlePlugin::restore(const ArcadeSavedGame& saved) {
  // Read first: a text that does not read leaves the shown game as it was.
  GameSlidePuzzleLogic game = GameSlidePuzzleLogic::fromJson(saved.stateJson);
  _variantId = saved.variant;
  _game = std::move(game);
  _elapsed = saved.elapsedSeconds;
  _refresh();
}

bool SlidePuzzlePlugin::isFinished() const { return _game && _game->isSolved(); }

QString SlidePuzzlePlugin::stateJson() const { return _game ? _game->toJson() : QString(); }

qint64 SlidePuzzlePlugin::currentScore() const { return _game ? _game->computeScore(_elapsed) : 0; }

void SlidePuzzlePlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  Q_UNUSED(landscape)
  _elapsed = elapsedSeconds;
}

QString SlidePuzzlePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  if (!_game) return {};
  const QString separator = QStringLiteral("  |  ");
  return arcadeVariantLabel(variants(), _variantId) + separator + slideMovesText() +
         QString::number(_game->moves()) + separator + formatArcadeDuration(elapsedSeconds);
}

ArcadeGameEnd SlidePuzzlePlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::win;
  if (!_game) return e;
  e.score = _game->computeScore(elapsedSeconds);
  e.metadata = Json{{"moves", _game->moves()},
                    {"imageFile", _game->imageFile().toStdString()},
                    {"variant", _variantId.toStdString()}};
  e.details = {slideMovesText() + QString::number(_game->moves()),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = title();
  return e;
}

QString SlidePuzzlePlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 bodů  •  %2 tahů").arg(result.score).arg(slideMoves(result.metadata));
}

QString SlidePuzzlePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                               const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + slideMoves(entry.metadata) +
         QStringLiteral(" tahů • ") + formatArcadeDuration(entry.playTimeSeconds);
}

void SlidePuzzlePlugin::tapTile(int position) {
  if (!_game || _game->isSolved()) return;
  if (!_game->moveTile(position)) return;
  _refresh();
  if (_game->isSolved()) {
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeSlidePuzzlePlugin() {
  return std::make_unique<SlidePuzzlePlugin>();
}
