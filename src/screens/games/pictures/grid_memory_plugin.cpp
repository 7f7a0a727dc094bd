#include "screens/games/pictures/grid_memory_plugin.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "game_logic/arcade/arcade_restore_error.h"
#include "l10n/app_localizations.h"
#include "screens/games/pictures/grid_memory_board_view.h"

namespace {

QString gridMemoryLevel(const Json& metadata) {
  const auto it = metadata.find("level");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("—");
  return QString::number(it->get<qint64>());
}

QString cellsText(int count) {
  return AppLocalizations::pair(QStringLiteral("%1 buněk"), QStringLiteral("%1 cells")).arg(count);
}

// The view draws its texts again when the language changes.
class GridMemoryView : public QWidget {
 public:
  explicit GridMemoryView(std::function<void()> retranslate)
      : _retranslate(std::move(retranslate)) {}

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _retranslate();
  }

 private:
  std::function<void()> _retranslate;
};

}  // namespace

GridMemoryPlugin::GridMemoryPlugin() {
  _memorize.setInterval(1000);
  connect(&_memorize, &QTimer::timeout, this, [this] { tickMemorize(); });
  _pause.setSingleShot(true);
  _pause.setInterval(kNextRoundMs);
  connect(&_pause, &QTimer::timeout, this, [this] { finishPause(); });
}

GridMemoryPlugin::~GridMemoryPlugin() = default;

QString GridMemoryPlugin::title() const {
  return AppLocalizations::pair(QStringLiteral("Mřížka paměti"), QStringLiteral("Grid Memory"));
}

QList<ArcadeVariantChoice> GridMemoryPlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 4×4"), QStringLiteral("Easy 4×4")),
           QStringLiteral("4×4 • ") + cellsText(3)},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 5×5"), QStringLiteral("Medium 5×5")),
           QStringLiteral("5×5 • ") + cellsText(4)},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 5×5"), QStringLiteral("Hard 5×5")),
           QStringLiteral("5×5 • ") + cellsText(5) + QStringLiteral(" • 2 s")}};
}

QCoro::Task<std::optional<ArcadeResumeChoice>> GridMemoryPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};
}

void GridMemoryPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) return;
  // A game dropped or over: no round goes on behind the choice or the result.
  _memorize.stop();
  _pause.stop();
}

QWidget* GridMemoryPlugin::view() {
  if (_view) return _view;
  auto* view = new GridMemoryView([this] { _refresh(); });
  view->setObjectName(QStringLiteral("gridMemoryView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 12, 8, 12);
  _heading = new QLabel;
  _heading->setObjectName(QStringLiteral("gridMemoryHeading"));
  QFont bold = _heading->font();
  bold.setPixelSize(16);
  bold.setBold(true);
  _heading->setFont(bold);
  _heading->setAlignment(Qt::AlignCenter);
  _heading->setWordWrap(true);
  layout->addWidget(_heading);
  _board = new GridMemoryBoardView([this](int cell) { tapCell(cell); });
  layout->addWidget(_board, 1);
  _count = new QLabel;
  _count->setObjectName(QStringLiteral("gridMemoryCount"));
  _count->setAlignment(Qt::AlignCenter);
  QPalette palette = _count->palette();
  palette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
  _count->setPalette(palette);
  layout->addWidget(_count);
  _view = view;
  _refresh();
  return view;
}

void GridMemoryPlugin::_refresh() {
  if (!_view || !_game) return;
  const GameGridMemoryLogic& game = *_game;
  const bool memorizing = game.phase() == GridMemoryPhase::memorize;
  if (memorizing) {
    _heading->setText(
        AppLocalizations::pair(QStringLiteral("Zapamatuj si!"), QStringLiteral("Memorize!")) +
        QStringLiteral("  (%1 s)").arg(game.memorizeSecondsLeft()));
  } else {
    const qsizetype left =
        std::max<qsizetype>(0, game.pattern().size() - game.tappedCells().size());
    _heading->setText(AppLocalizations::pair(QStringLiteral("Tapni zbývající %1 buněk"),
                                             QStringLiteral("Tap remaining %1 cells"))
                          .arg(game.phase() == GridMemoryPhase::judged ? 0 : left));
  }
  _count->setVisible(!memorizing);
  if (!memorizing) {
    // Once judged, the count stays on the round just tapped (the next pattern is already drawn).
    const qsizetype of =
        game.phase() == GridMemoryPhase::judged ? game.tappedCells().size() : game.pattern().size();
    _count->setText(QStringLiteral("%1 / %2").arg(game.tappedCells().size()).arg(of));
  }
  _board->show(game.gridSize(), memorizing ? game.pattern() : QList<int>(), game.tappedCells());
}

bool GridMemoryPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

void GridMemoryPlugin::create(const QString& variant) {
  _variantId = variant;
  _game.emplace(gridMemoryVariantOf(variant).value_or(GridMemoryVariant::easy));
  _startMemorize();
}

void GridMemoryPlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError("grid memory keeps no saved games");
}

void GridMemoryPlugin::setGame(const GameGridMemoryLogic& game) {
  _memorize.stop();
  _pause.stop();
  _game = game;
  _variantId = QLatin1String(gridMemoryVariantInfo(game.variant()).id);
  if (game.phase() == GridMemoryPhase::memorize) _memorize.start();
  _refresh();
  emit changed();  // the status line shows the seeded level
}

bool GridMemoryPlugin::isFinished() const { return _game && _game->gameOver(); }

qint64 GridMemoryPlugin::currentScore() const { return _game ? _game->score() : 0; }

QString GridMemoryPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  if (!_game) return {};
  const QString separator = QStringLiteral("  |  ");
  return arcadeVariantLabel(variants(), _variantId) + separator +
         QStringLiteral("Level %1").arg(_game->level()) + separator +
         formatArcadeDuration(elapsedSeconds);
}

ArcadeGameEnd GridMemoryPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  if (!_game) return e;
  e.score = _game->score();
  e.metadata = Json{{"level", _game->level()}, {"variant", _variantId.toStdString()}};
  e.details = {QStringLiteral("Level: %1").arg(_game->level()),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = title();
  return e;
}

QString GridMemoryPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 bodů  •  Level %2")
      .arg(result.score)
      .arg(gridMemoryLevel(result.metadata));
}

QString GridMemoryPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • Level ") + gridMemoryLevel(entry.metadata);
}

void GridMemoryPlugin::_startMemorize() {
  _pause.stop();
  _memorize.stop();
  if (!_game || _game->gameOver()) return;
  _game->startMemorize();
  _memorize.start();
  _refresh();
}

void GridMemoryPlugin::tickMemorize() {
  if (!_game || !_game->tickMemorize()) return;
  if (_game->phase() != GridMemoryPhase::memorize) _memorize.stop();
  _refresh();
}

void GridMemoryPlugin::tapCell(int cell) {
  if (!_game) return;
  const GridMemoryTap result = _game->tap(cell);
  if (result == GridMemoryTap::ignored) return;
  _refresh();
  if (result == GridMemoryTap::wrong) {
    emit ended();
    return;
  }
  if (result == GridMemoryTap::right) {
    _pause.start();
    emit changed();  // the status line shows the next level
  }
}

void GridMemoryPlugin::finishPause() {
  _pause.stop();
  if (!_game || _game->gameOver() || _game->phase() != GridMemoryPhase::judged) return;
  _startMemorize();
}

std::unique_ptr<ArcadeGamePlugin> makeGridMemoryPlugin() {
  return std::make_unique<GridMemoryPlugin>();
}
