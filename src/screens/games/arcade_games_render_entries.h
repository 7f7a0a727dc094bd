#pragma once
// The render entries of every single-player game built into this version, joined from the groups of
// games: how the screens tool and the layout check show them (the shipped client links none of
// them).

#include <QList>
#include <QString>
#include <functional>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_page.h"

QList<RenderEntry> builtInArcadeGameRenderEntries();

// The entry of a game's page at `location` as the leader sees it: `open` runs once the page has
// had `settleMs` for its first loads (the picture lists, the saved games, the leaderboard).
RenderEntry gameRenderEntry(QString name, QString location, std::function<bool(QWidget*)> open,
                            RenderCoverage coverage = RenderCoverage::full, int settleMs = 300);

// Lets the page work (a list loaded, pictures fetched or decoded) until `done` answers true, for
// 5 s at most.
bool renderWaitFor(const std::function<bool()>& done);

// The plug-in of type `Plugin` of the game page on top (`page` is set to it) once a new game of
// the page's variant plays; none when the page is another or no game plays within 5 s.
template <typename Plugin>
Plugin* startRenderedGame(QWidget* top, ArcadeGamePage*& page) {
  page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<Plugin*>(page->plugin()) : nullptr;
  if (!plugin) return nullptr;
  ArcadeGamePage* started = page;
  started->startNewGame();
  return renderWaitFor([started] { return started->isPlaying(); }) ? plugin : nullptr;
}

// Whether every picture a view of pictures shows has arrived (or failed to).
template <typename View>
bool renderedPicturesSettled(const View* view) {
  for (const QString& file : view->files())
    if (!view->isSettled(file)) return false;
  return true;
}
