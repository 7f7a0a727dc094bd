// The locations of the application: the five top-level routes, the tree below "/home", the redirect
// rules and the handler of locations that match nothing. Each built feature brings its routes from
// screens/<feature>/<feature>_routes.cpp; this table joins them with the stand-ins of the screens
// still to come (PlaceholderScreen, so far).

#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include "l10n/app_localizations.h"

#include "app/router_routes.h"
#include "config/api_config.h"
#include "models/diary/event.h"
#include "models/explorer/explorer_trail.h"
#include "navigation/deep_link_controller.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/attachments_routes.h"
#include "screens/auth/auth_routes.h"
#include "screens/campers/campers_routes.h"
#include "screens/chat/chat_routes.h"
#include "screens/dashboard/dashboard_routes.h"
#include "screens/diagnostics/diagnostics_routes.h"
#include "screens/diary/diary_routes.h"
#include "screens/drawing/drawing_routes.h"
#include "screens/equipment/equipment_routes.h"
#include "screens/explorer/explorer_extra_routes.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/explorer_routes.h"
#include "screens/feed/feed_routes.h"
#include "screens/field_tools/field_tools_routes.h"
#include "screens/games/arcade_game_plugin.h"
#include "screens/games/arcade_games.h"
#include "screens/games/game_catalog.h"
#include "screens/games/games_routes.h"
#include "screens/multiplayer/multiplayer_routes.h"
#include "screens/notifications/notifications_routes.h"
#include "screens/placeholder_screen.h"
#include "screens/polls/polls_routes.h"
#include "screens/qr/qr_routes.h"
#include "screens/quiz/quiz_routes.h"
#include "screens/reports/reports_routes.h"
#include "screens/settings/settings_routes.h"
#include "screens/sound_library/sound_library_routes.h"
#include "screens/stopwatch/stopwatch_routes.h"
#include "screens/wish_box/wish_box_routes.h"
#include "widgets/common/loading_page.h"

namespace {

// "lights-out" → "GameLightsOutScreen", "2048" → "Game2048Screen".
QString arcadeScreenName(const QString& segment) {
  QString name = QStringLiteral("Game");
  for (const QString& part : segment.split(u'-', Qt::SkipEmptyParts)) {
    name += part.left(1).toUpper() + part.mid(1);
  }
  return name + QStringLiteral("Screen");
}

// A game without its page yet: its catalogue title and a line that the game is still to come.
QWidget* arcadeGamePlaceholder(const QString& segment) {
  GameDefinition game;
  game.id = segment;
  const auto title = [game] { return gameTitle(game); };
  const auto note = [] {
    return AppLocalizations::pair(
        QStringLiteral("Tato hra v této verzi ještě není k dispozici."),
        QStringLiteral("This game is not available in this version yet."));
  };
  return new PlaceholderScreen(arcadeScreenName(segment), title, note);
}

}  // namespace

const QStringList& arcadeGameSegments() {
  static const QStringList segments = {
      QStringLiteral("2048"),          QStringLiteral("minesweeper"),
      QStringLiteral("snake"),         QStringLiteral("flappy"),
      QStringLiteral("veda-vozeda"),   QStringLiteral("bludiste"),
      QStringLiteral("kuzelky"),       QStringLiteral("prak"),
      QStringLiteral("riruziru"),      QStringLiteral("rovnovaha"),
      QStringLiteral("lights-out"),    QStringLiteral("color-match"),
      QStringLiteral("tents-trees"),   QStringLiteral("wordle"),
      QStringLiteral("cps"),           QStringLiteral("number-rush"),
      QStringLiteral("word-lottery"),  QStringLiteral("alchemy"),
      QStringLiteral("planarity"),     QStringLiteral("sudoku"),
      QStringLiteral("hangman"),       QStringLiteral("map-tiles"),
      QStringLiteral("simon-says"),    QStringLiteral("anagram"),
      QStringLiteral("pexeso"),        QStringLiteral("match3"),
      QStringLiteral("jigsaw"),        QStringLiteral("spot-it"),
      QStringLiteral("vanished"),      QStringLiteral("odd-one-out"),
      QStringLiteral("slide-puzzle"),  QStringLiteral("bingo"),
      QStringLiteral("falling-pairs"), QStringLiteral("grid-memory"),
      QStringLiteral("shadow-match"),  QStringLiteral("typing-race"),
      QStringLiteral("pixel-reveal"),  QStringLiteral("mosaic"),
      QStringLiteral("swipe-sort"),    QStringLiteral("nonogram"),
      QStringLiteral("pipe-connect"),
  };
  return segments;
}

QList<AppRoute> homeRoutes() {
  QList<AppRoute> games = {
      qrGamesRoute(),
      multiplayerSessionsRoute(),
  };
  for (const QString& segment : arcadeGameSegments())
    games << arcadeGameRoute(segment, [segment] { return arcadeGamePlaceholder(segment); });
  games << explorerRoute();

  QList<AppRoute> home = {settingsRoute()};
  home << qrHomeRoutes();
  home << QList<AppRoute>{
      AppRoute{QStringLiteral("games"), [](const RouteState&) { return buildGamesListScreen(); },
               games},
  };
  // The built features, each from its own folder.
  home << authHomeRoutes() << notificationsRoutes() << diagnosticsRoutes() << diaryRoutes()
       << chatRoutes() << campersRoutes() << soundLibraryRoutes() << attachmentsRoutes();
  home << equipmentRoutes() << pollsRoutes() << wishBoxRoutes() << reportsRoutes() << feedRoutes();
  home << stopwatchRoutes() << fieldToolsRoutes() << quizRoutes();
  home << drawingRoutes();
  return home;
}

namespace {
// "/": only a centred busy indicator, shown until the redirect moves on.
QWidget* busyPage() {
  QWidget* page = makeLoadingPage();
  page->setObjectName(QStringLiteral("StartPage"));
  return page;
}
}  // namespace

QList<AppRoute> appRoutes() {
  QList<AppRoute> routes = {
      AppRoute{QStringLiteral("/"), [](const RouteState&) { return busyPage(); }}};
  routes << authRoutes() << dashboardRoute(homeRoutes());
  return routes;
}

namespace {

// Every route's full path, parents first.
void collectRoutePaths(const QList<AppRoute>& routes, const QString& prefix, QStringList& out) {
  for (const AppRoute& route : routes) {
    QString path = route.path.startsWith(u'/') ? route.path : prefix + u'/' + route.path;
    if (path.isEmpty()) path = QStringLiteral("/");
    out << path;
    collectRoutePaths(route.routes, path == u'/' ? QString() : path, out);
  }
}

bool locationMatches(const QString& pattern, const QString& location) {
  const QStringList want = pattern.split(u'/', Qt::SkipEmptyParts);
  const QStringList have = location.split(u'?').first().split(u'/', Qt::SkipEmptyParts);
  if (want.size() != have.size()) return false;
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (!want[i].startsWith(u':') && want[i] != have[i]) return false;
  }
  return true;
}

}  // namespace

QStringList appRoutePaths() {
  QStringList paths;
  collectRoutePaths(appRoutes(), QString(), paths);
  return paths;
}

bool routeMatchesLocation(const QString& path, const QString& location) {
  return locationMatches(path, location);
}

RedirectFacts RedirectFacts::of(const AuthProvider& auth, const SettingsProvider& settings) {
  return RedirectFacts{settings.serverUrl().has_value(), auth.isLoading(), auth.isAuthenticated(),
                       auth.mfaChallenge().has_value(), auth.isRestoring()};
}

std::optional<QString> appRedirect(const RedirectFacts& facts, const RouteState& state) {
  const QString& path = state.path;
  const auto to = [&path](const QString& target) -> std::optional<QString> {
    if (path == target) return std::nullopt;
    return target;
  };
  if (!facts.hasServer) return to(QStringLiteral("/server-selection"));
  // The start shows the remembered account's home at once; its links wait for the keyring's answer
  // (they are taken once the account is confirmed, or kept for the sign-in).
  if (facts.authLoading) {
    if (facts.authRestoring && path == u'/') return QStringLiteral("/home");
    return std::nullopt;
  }
  if (facts.authenticated) {
    if (path != u'/' && path != QStringLiteral("/login")) return std::nullopt;
    // A link's location opens only on the server it named.
    const QString host = QUrl(ApiConfig::currentBaseUrl()).host();
    if (std::optional<QString> link = takePendingDeepLink(host)) return *link;
    return QStringLiteral("/home");
  }
  if (facts.mfaPending) return to(QStringLiteral("/mfa-verify"));
  // Signed out: the sign-in page, and the server selection the sign-in page opens on top of itself
  // when the user switches user (it closes itself once a server is picked).
  if (path == QStringLiteral("/server-selection") && state.stacked) return std::nullopt;
  return to(QStringLiteral("/login"));
}

void appRouteException(AppRouter& router, const QString& location) {
  if (QUrl(location).scheme() == QStringLiteral("orvik")) return;
  router.go(QStringLiteral("/home"));
}

AppRouter* buildRouter(AuthProvider* auth, AppNavigator* navigator, SettingsProvider* settings,
                       QObject* parent) {
  auto redirect = [auth, settings](const RouteState& state) {
    return appRedirect(RedirectFacts::of(*auth, *settings), state);
  };
  return new AppRouter(navigator, appRoutes(), std::move(redirect), &appRouteException,
                       {auth, settings}, parent);
}
