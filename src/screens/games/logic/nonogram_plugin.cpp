/*
 * Joins a nonogram game to the game page: it offers the variants, builds the scrollable board and
 * words the status line and the result. A tap runs from the grid's callback into tapCell, which
 * changes the game held here, hands the grid a fresh copy and then emits either ended or changed.
 * The game is optional, so the methods that may run without one test it first.
 */
#include "screens/games/logic/nonogram_plugin.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "game_logic/arcade/game_random.h"
#include "l10n/app_localizations.h"
#include "screens/games/logic/nonogram_grid_view.h"
#include "utils/clock.h"

ArcadeGameIdentity NonogramPlugin::identity() const {
  return {"nonogram", "grid_3x3", 0xFF795548, "Picross"};
}

QList<ArcadeVariantChoice> NonogramPlugin::variants() const {
  const QString icon = QStringLiteral("grid_3x3");
  const QColor brown = color();
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 5×5"), QStringLiteral("Easy 5×5")),
           std::nullopt, icon, brown},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 7×7"), QStringLiteral("Medium 7×7")),
           std::nullopt, icon, brown},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 10×10"), QStringLiteral("Hard 10×10")),
           std::nullopt, icon, brown}};
}

// Built on the first call and handed out again while the widget lives.
QWidget* NonogramPlugin::view() {
  if (_view) return _view;
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("nonogramView"));
  // The inner widget grows with the viewport, so the fixed-size grid can sit in its centre; when
  // the grid is larger, its minimum size makes the scroll bars appear.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(8, 8, 8, 8);
  _grid = new NonogramGridView([this](int r, int c) { tapCell(r, c); });
  layout->addWidget(_grid, 0, Qt::AlignCenter);
  scroll->setWidget(inner);
  scroll->viewport()->setAutoFillBackground(false);
  _view = scroll;
  // A game dealt before the view existed found no grid in _dealt, so it is handed over here.
  if (_game) _grid->setGame(&*_game);
  return scroll;
}

NonogramGame NonogramPlugin::_deal(const QString& variant, GameRandom& random) const {
  return NonogramGame::create(nonogramVariantFromId(variant), random);
}

// Reads _game unchecked, so it may run only once the new game is stored.
void NonogramPlugin::_dealt() {
  if (_grid) _grid->setGame(&*_game);
}

QString NonogramPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  if (!_game) return {};
  // Both %1 markers take the same number: size 7 gives "7×7".
  return arcadeVariantLabel(variants(), _variantId) +
         QStringLiteral("  |  %1×%1  |  ").arg(_game->size) + formatArcadeDuration(elapsedSeconds);
}

// Without a game the result is still a win with a title, but has no metadata or details.
ArcadeGameEnd NonogramPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::win;
  e.title = title();
  if (!_game) return e;
  e.score = _game->score();
  e.metadata = Json{{"size", _game->size}, {"variant", _variantId.toStdString()}};
  e.details = {AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
               formatArcadeDuration(elapsedSeconds)};
  return e;
}

// A stored result whose size is absent or not an integer reads "?×?" instead of failing.
QString NonogramPlugin::historyTitle(const ArcadeGameResult& result) const {
  const auto it = result.metadata.find("size");
  const QString size = it != result.metadata.end() && it->is_number_integer()
                           ? QString::number(it->get<qint64>())
                           : QStringLiteral("?");
  return arcadeScoredTitle(result.score, QStringLiteral("%1×%1").arg(size));
}

// Taps after the solving one are ignored, so a solved board can't emit ended a second time. The
// grid gets its copy before either signal, so listeners find the final tap already on the board.
void NonogramPlugin::tapCell(int row, int col) {
  if (!_game || _game->isSolved()) return;
  _game->tapCell(row, col);
  if (_grid) _grid->setGame(&*_game);
  // Every tap is judged, also one that crosses or empties the last surplus cell.
  if (_game->isSolved()) {
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeNonogramPlugin() {
  return std::make_unique<NonogramPlugin>();
}
