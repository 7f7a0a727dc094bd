/*
 * Keeps one child page in step with the provider's session list. _rebuild runs at construction and
 * on each change signal, finds the session by its id and derives a key and a builder for the page
 * it calls for. The builder runs only when that key differs from the one on show, so unrelated
 * changes do not throw away a half-finished setup.
 */
#include "screens/multiplayer/game_setup_route_screen.h"

#include <QVBoxLayout>

#include "providers/game_provider.h"
#include "screens/multiplayer/multiplayer_setup_pages.h"
#include "utils/spawn.h"
#include "widgets/common/progress_ring.h"
#include "widgets/multiplayer/game_type_registry.h"

namespace {
// The refresh only brings the session into the holder; its failure leaves the spinner.
QCoro::Task<void> refreshQuietly(QPointer<GameProvider> games, qint64 id) {
  if (!games) co_return;
  try {
    co_await games->refreshSession(id);
  } catch (const std::exception&) {
  }
}
}  // namespace

GameSetupRouteScreen::GameSetupRouteScreen(GameProvider* games, qint64 sessionId, GamePage gamePage,
                                           QWidget* parent)
    : QWidget(parent), _games(games), _sessionId(sessionId), _gamePage(std::move(gamePage)) {
  setObjectName(QStringLiteral("gameSetupRouteScreen"));
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  if (games) connect(games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void GameSetupRouteScreen::_rebuild() {
  const GameSession* found = nullptr;
  if (_games) {
    for (const GameSession& session : _games->sessions()) {
      if (session.nId == _sessionId) {
        found = &session;
        break;
      }
    }
  }
  QString wanted;
  std::function<QWidget*()> build;
  if (!found) {
    if (!_refreshRequested) {
      // Set before the refresh starts, because a change signal from it leads back into _rebuild.
      // It is not reset, so a failed refresh is not repeated.
      _refreshRequested = true;
      spawn(refreshQuietly(_games, _sessionId), QStringLiteral("GameSetupRouteScreen.refresh"));
    }
    if (_shown) return;  // a page once shown stays; the spinner stays a spinner
    build = [this]() -> QWidget* {
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("setupRouteLoading"));
      auto* layout = new QVBoxLayout(page);
      layout->addStretch(1);
      layout->addWidget(new ProgressRing(40, page), 0, Qt::AlignHCenter);
      layout->addStretch(1);
      return page;
    };
  } else {
    const GameTypeInfo* info = gameTypeInfo(found->sGameType);
    // A copy, because found points into the provider's list while the builder keeps its own
    // session.
    const GameSession session = *found;
    if (info && info->needsSetup) {
      wanted = QStringLiteral("setup:") + info->id;
      const QString type = info->id;
      const qint64 id = _sessionId;
      build = [type, id] { return multiplayerSetupPage(type, id); };
    } else {
      // Sessions of an unregistered type end up here too, not only those without a setup step.
      wanted = QStringLiteral("game");
      build = [this, session]() -> QWidget* { return _gamePage ? _gamePage(session) : nullptr; };
    }
    if (_shown && _shownFor == wanted) return;
  }
  QWidget* page = build();
  // Without a page the old one and its key stay, so the next change tries again.
  if (!page) return;
  if (_shown) _shown->deleteLater();
  _shown = page;
  _shownFor = wanted;
  _layout->addWidget(page);
}
