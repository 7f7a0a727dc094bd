/*
 * Prepares the drawing hub for being shown in a fixed set of states and lists those states as
 * render entries. Each entry pairs the hub's location and an account with a function that brings
 * the page into its state and answers whether it got there. The leader's list and turn sheets go
 * through the seeding first, which puts games on the server and reloads the provider. The empty,
 * error and create entries work with what the page already holds. The functions wait in short
 * steps with deadlines, so a state that never comes ends in false instead of a hang.
 */
#include "screens/drawing/drawing_render_entries.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>

#include "providers/creative_games_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/drawing/drawing_games_screen.h"
#include "screens/drawing/drawing_routes.h"
#include "screens/placeholder_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/modal_overlay.h"

namespace drawing_routes_detail {

using render_steps::awaitTask;
using render_steps::wait;

// A small drawing: a sun over a meadow.
QString demoDrawing() {
  // The path is fixed, so a later run writes over the same temporary file.
  const QString path = QDir::temp().filePath(QStringLiteral("orvik-drawing-demo.jpg"));
  QImage image(1024, 768, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The meadow starts at y 560 and is 208 high, which ends exactly at the image's lower edge of
  // 768.
  painter.fillRect(QRect(0, 560, 1024, 208), QColor(0x66, 0xBB, 0x6A));
  painter.setBrush(QColor(0xFF, 0xC1, 0x07));
  painter.setPen(Qt::NoPen);
  // With a radius of 110 around (760, 200) the sun covers y 90 to 310 and stays clear of the
  // meadow.
  painter.drawEllipse(QPoint(760, 200), 110, 110);
  // The painter has to let go of the image before it is saved, and it must not be active when the
  // image is destroyed.
  painter.end();
  image.save(path, "JPG");
  return path;
}

// The leader's demo games, made once per server: a relay to draw, a strip waiting for the next
// camper, and a finished pictionary. The demo camper is invited to none of them.
QCoro::Task<void> seedLeaderGames(ApiService* api) {
  // A single held game is enough to skip the seeding, so entries that run one after another on the
  // same server do not pile up games.
  const QList<CreativeGame> held = co_await api->fetchCreativeGames();
  if (!held.isEmpty()) co_return;
  const QList<qint64> camper{10};
  const QList<qint64> two{10, 11};
  const QList<qint64> three{10, 11, 12};
  const CreativeGame pictionary = co_await api->createCreativeGame(
      CreativeGameMode::pictionary, QStringLiteral("Co je to?"), camper,
      _defaultSettingsFor(CreativeGameMode::pictionary, 1), QStringLiteral("Zvíře z lesa"));
  const QString picture = demoDrawing();
  // The size sent is that of demoDrawing's image; the two have to be changed together.
  co_await api->submitCreativeGameDrawing(pictionary.id, picture, QStringLiteral("les.jpg"), 1024,
                                          768);
  // The drawing goes in before the game is finished, so the finished pictionary has a turn to
  // show.
  co_await api->finishCreativeGame(pictionary.id);
  const CreativeGame strip = co_await api->createCreativeGame(
      CreativeGameMode::strip, QStringLiteral("Dlouhý had"), two,
      _defaultSettingsFor(CreativeGameMode::strip, 3), std::nullopt);
  // The same file is sent again under another name. This turn is what openOnStrip relies on:
  // without it the detail, guess and vote sheets would have no drawing of the strip to show.
  co_await api->submitCreativeGameDrawing(strip.id, picture, QStringLiteral("had.jpg"), 1024, 768);
  co_await api->createCreativeGame(CreativeGameMode::relay, QString(), three,
                                   _defaultSettingsFor(CreativeGameMode::relay, 3), std::nullopt);
}

// Seeds the server, then reloads the provider, in that order, because the provider would otherwise
// still hold the list from before the seeding. True only if both steps succeed and the page is the
// hub in its "list" state; a missing service or a page of another type gives false.
bool seeded(QWidget* page) {
  auto* api = AppProviderRegistry::lookup<ApiService>();
  auto* games = AppProviderRegistry::lookup<CreativeGamesProvider>();
  if (!api || !games) return false;
  if (!awaitTask(seedLeaderGames(api), "drawingRenderEntries.seed")) return false;
  if (!awaitTask(games->load(true), "drawingRenderEntries.load")) return false;
  // Gives the page a moment to follow the provider before its state is read.
  wait(200);
  auto* screen = qobject_cast<DrawingGamesScreen*>(page);
  return screen && screen->gamesState() == QLatin1String("list");
}

// Seeds the games, then runs `open` (a hub flow that opens a sheet) on the strip game, whose base
// is the leader's drawing.
bool openOnStrip(QWidget* page, QCoro::Task<void> (DrawingGamesScreen::*open)(CreativeGame)) {
  // Once this has passed, the page is known to be the hub and the provider to be registered, so
  // neither is checked again below.
  if (!seeded(page)) return false;
  auto* screen = qobject_cast<DrawingGamesScreen*>(page);
  auto* games = AppProviderRegistry::lookup<CreativeGamesProvider>();
  for (const CreativeGame& game : games->games()) {
    if (game.mode != CreativeGameMode::strip) continue;
    // The flow is started and not awaited: it ends only after its sheet is closed, and nobody
    // closes it here. It takes the game by value, so it keeps its own copy while the waits below
    // run.
    spawn((screen->*open)(game), QStringLiteral("drawingRenderEntries.open"), ErrorKind::caught);
    // Up to 8 seconds for the flow's loading, looked at every 50 ms; the loop ends as soon as an
    // overlay is there.
    QDeadlineTimer deadline(8000);
    while (!ModalOverlay::topmost(page) && !deadline.hasExpired()) wait(50);
    // Time for the sheet to finish opening and for its contents to load; the overlay is then
    // looked up once more, as it may have gone in the meantime.
    wait(800);
    return ModalOverlay::topmost(page) != nullptr;
  }
  // Reached only when the provider holds no strip game.
  return false;
}

}  // namespace drawing_routes_detail

QList<RenderEntry> drawingRenderEntries() {
  using namespace drawing_routes_detail;
  const QString hub = QStringLiteral("/home/drawing");
  return {
      RenderEntry{QStringLiteral("drawing"), hub, RenderAccount::leader, {}, seeded},
      // The camper is invited to nothing: the empty list.
      RenderEntry{QStringLiteral("drawing-empty"),
                  hub,
                  RenderAccount::camper,
                  {},
                  [](QWidget* page) {
                    auto* screen = qobject_cast<DrawingGamesScreen*>(page);
                    // The page loads by itself here, so its state is polled for up to 5 seconds. A
                    // page that is not the hub leaves the loop at once and answers false.
                    QDeadlineTimer deadline(5000);
                    while (screen && screen->gamesState() != QLatin1String("empty") &&
                           !deadline.hasExpired())
                      wait(50);
                    return screen && screen->gamesState() == QLatin1String("empty");
                  },
                  RenderCoverage::narrow},
      RenderEntry{QStringLiteral("drawing-error"),
                  hub,
                  RenderAccount::camper,
                  {},
                  [](QWidget* page) {
                    // A server that cannot be reached, and no games held: the error row.
                    auto* api = AppProviderRegistry::lookup<ApiService>();
                    auto* games = AppProviderRegistry::lookup<CreativeGamesProvider>();
                    auto* screen = qobject_cast<DrawingGamesScreen*>(page);
                    if (!api || !games || !screen) return false;
                    wait(300);
                    // The address is remembered before it is replaced, since it has to be put back
                    // below.
                    const QString server = api->baseUrl();
                    api->changeServer(QStringLiteral("http://127.0.0.1:9"));
                    // The load is meant to fail, so its result is not looked at.
                    awaitTask(games->load(true), "drawingRenderEntries.failed");
                    // Put back before anything can return; otherwise every later request of this
                    // service would go to the unreachable address.
                    api->changeServer(server);
                    wait(100);
                    return screen->gamesState() == QLatin1String("error");
                  },
                  RenderCoverage::narrow},
      RenderEntry{QStringLiteral("drawing-create"),
                  hub,
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    auto* screen = qobject_cast<DrawingGamesScreen*>(page);
                    if (!screen) return false;
                    // The sheet is opened by a click on the mode's own button, the way a user does
                    // it. No games are seeded, as creating one does not depend on the list.
                    auto* add = qobject_cast<QAbstractButton*>(
                        screen->modeButton(CreativeGameMode::telephone));
                    if (!add) return false;
                    add->click();
                    wait(300);
                    return ModalOverlay::topmost(page) != nullptr;
                  },
                  RenderCoverage::sheet},
      RenderEntry{
          QStringLiteral("drawing-detail"),
          hub,
          RenderAccount::leader,
          {},
          [](QWidget* page) { return openOnStrip(page, &DrawingGamesScreen::_showGameDetail); },
          RenderCoverage::sheet},
      RenderEntry{QStringLiteral("drawing-guess"),
                  hub,
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return openOnStrip(page, &DrawingGamesScreen::_guessTurn); },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("drawing-vote"),
                  hub,
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return openOnStrip(page, &DrawingGamesScreen::_voteTurn); },
                  RenderCoverage::sheet},
  };
}
