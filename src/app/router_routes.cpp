// The locations of the application: the five top-level routes, the tree below "/home", the redirect
// rules and the handler of locations that match nothing.

#include <QProgressBar>
#include <QUrl>
#include <QVariantMap>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

#include "app_provider_registry.h"
#include "navigation/deep_link_controller.h"
#include "models/diary/event.h"
#include "models/explorer_trail.h"
#include "models/game_session.h"
#include "models/diagnostics/report_log_attachment.h"
#include "providers/auth/auth_provider.h"
#include "providers/update_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/settings_provider.h"
#include "services/auth/auth_service.h"
#include "services/update/update_service.h"
#include "navigation/router.h"
#include "router_routes.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/auth/login_approve_scan_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/mfa_verify_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/auth/server_selection_screen.h"
#include "screens/placeholder_screen.h"
// QR login codes and the watch log
#include "providers/auth/qr_login_codes_provider.h"
#include "screens/auth/qr_login_codes_screen.h"
#include "screens/diagnostics/wear_debug_screen.h"
#include "screens/diagnostics/report_problem_screen.h"  // report problem

namespace {

using Args = PlaceholderScreen::Arguments;

QWidget* placeholder(const QString& name, Args args = {}) { return new PlaceholderScreen(name, std::move(args)); }

// A route whose screen is built with no arguments.
AppRoute plain(const QString& path, const QString& screen, QList<AppRoute> children = {}) {
  return AppRoute{path, [screen](const RouteState&) { return placeholder(screen); }, std::move(children)};
}

template <class T>
const T* extraAs(const RouteState& state) {
  return std::any_cast<T>(&state.extra);
}

// A text member of a map handed along as the extra value; the empty text when absent.
QString extraMapText(const RouteState& state, const QString& key) {
  if (const auto* map = extraAs<QVariantMap>(state)) return map->value(key).toString();
  return {};
}

QString intText(const RouteState& state, const QString& name) {
  return QString::number(state.intParam(name));
}

// "lights-out" → "GameLightsOutScreen", "2048" → "Game2048Screen".
QString arcadeScreenName(const QString& segment) {
  QString name = QStringLiteral("Game");
  for (const QString& part : segment.split(u'-', Qt::SkipEmptyParts)) {
    name += part.left(1).toUpper() + part.mid(1);
  }
  return name + QStringLiteral("Screen");
}

// The QR game of a route: from the extra value, else from the games already loaded, else none.
std::optional<QrGameRouteArguments> qrGameFor(const RouteState& state) {
  QrGameRouteArguments resolved;
  resolved.gameId = state.intParam(QStringLiteral("gameId"));
  if (const auto* extra = extraAs<QrGameRouteExtra>(state)) {
    resolved.game = extra->game;
    resolved.position = extra->position;
  }
  if (!resolved.game) resolved.game = findLoadedQrGame(resolved.gameId);
  if (!resolved.game) return std::nullopt;
  return resolved;
}

AppRoute qrGameRoute(const QString& path, const QString& screen, QList<AppRoute> children = {}) {
  return AppRoute{path,
                  [screen](const RouteState& state) -> QWidget* {
                    const std::optional<QrGameRouteArguments> resolved = qrGameFor(state);
                    if (!resolved) return placeholder(QStringLiteral("QrGamesScreen"));
                    return placeholder(screen,
                                       {{QStringLiteral("gameId"), QString::number(resolved->game->id)},
                                        {QStringLiteral("position"),
                                         resolved->position ? QStringLiteral("%1,%2")
                                                                  .arg(resolved->position->latitude)
                                                                  .arg(resolved->position->longitude)
                                                            : QStringLiteral("none")}});
                  },
                  std::move(children)};
}

}  // namespace

const QStringList& arcadeGameSegments() {
  static const QStringList segments = {
      QStringLiteral("2048"),          QStringLiteral("minesweeper"),  QStringLiteral("snake"),
      QStringLiteral("flappy"),        QStringLiteral("veda-vozeda"),  QStringLiteral("bludiste"),
      QStringLiteral("kuzelky"),       QStringLiteral("prak"),         QStringLiteral("riruziru"),
      QStringLiteral("rovnovaha"),     QStringLiteral("lights-out"),   QStringLiteral("color-match"),
      QStringLiteral("tents-trees"),   QStringLiteral("wordle"),       QStringLiteral("cps"),
      QStringLiteral("number-rush"),   QStringLiteral("word-lottery"), QStringLiteral("alchemy"),
      QStringLiteral("planarity"),     QStringLiteral("sudoku"),       QStringLiteral("hangman"),
      QStringLiteral("map-tiles"),     QStringLiteral("simon-says"),   QStringLiteral("anagram"),
      QStringLiteral("pexeso"),        QStringLiteral("match3"),       QStringLiteral("jigsaw"),
      QStringLiteral("spot-it"),       QStringLiteral("vanished"),     QStringLiteral("odd-one-out"),
      QStringLiteral("slide-puzzle"),  QStringLiteral("bingo"),        QStringLiteral("falling-pairs"),
      QStringLiteral("grid-memory"),   QStringLiteral("shadow-match"), QStringLiteral("typing-race"),
      QStringLiteral("pixel-reveal"),  QStringLiteral("mosaic"),       QStringLiteral("swipe-sort"),
      QStringLiteral("nonogram"),      QStringLiteral("pipe-connect"),
  };
  return segments;
}

QList<AppRoute> homeRoutes() {
  const auto withId = [](const QString& path, const QString& screen, const QString& argument,
                         const QString& param) {
    return AppRoute{path, [=](const RouteState& state) {
                      return placeholder(screen, {{argument, intText(state, param)}});
                    }};
  };
  const auto quizSetName = [](const RouteState& state) {
    return extraMapText(state, QStringLiteral("setName"));
  };

  QList<AppRoute> games = {
      AppRoute{QStringLiteral("qr"),
               [](const RouteState&) { return placeholder(QStringLiteral("QrGamesScreen")); },
               {plain(QStringLiteral("manage"), QStringLiteral("QrManageScreen"),
                      {AppRoute{QStringLiteral("login-codes"),
                                // QR login codes
                                [](const RouteState&) -> QWidget* {
                                  AppProviderRegistry* registry = AppProviderRegistry::instance();
                                  if (!registry) return placeholder(QStringLiteral("QrLoginCodesScreen"));
                                  return new QrLoginCodesScreen(registry->read<QrLoginCodesProvider>());
                                }},
                       withId(QStringLiteral(":gameId"), QStringLiteral("QrManageGameDetailScreen"),
                              QStringLiteral("gameId"), QStringLiteral("gameId"))}),
                qrGameRoute(QStringLiteral(":gameId"), QStringLiteral("GameDetailScreen"),
                            {qrGameRoute(QStringLiteral("scan"), QStringLiteral("ScanScreen"))})}},
      plain(QStringLiteral("multiplayer"), QStringLiteral("MultiplayerSessionsScreen"),
            {withId(QStringLiteral(":id/setup"), QStringLiteral("GameSetupRouteScreen"),
                    QStringLiteral("gameTypeId"), QStringLiteral("id")),
             AppRoute{QStringLiteral(":id"), [](const RouteState& state) -> QWidget* {
                        const auto* session = extraAs<GameSession>(state);
                        if (!session) return placeholder(QStringLiteral("MultiplayerSessionsScreen"));
                        const bool highlight = state.queryParam(QStringLiteral("highlight")) ==
                                               QStringLiteral("true");
                        return placeholder(
                            QStringLiteral("MultiplayerGameScreen"),
                            {{QStringLiteral("sessionId"), QString::number(session->id)},
                             {QStringLiteral("highlight"),
                              highlight ? QStringLiteral("true") : QStringLiteral("false")}});
                      }}}),
  };
  for (const QString& segment : arcadeGameSegments()) games << plain(segment, arcadeScreenName(segment));
  games << plain(QStringLiteral("explorer"), QStringLiteral("WorldExplorerScreen"),
                 {plain(QStringLiteral("settings"), QStringLiteral("WorldExplorerSettingsScreen")),
                  plain(QStringLiteral("stats"), QStringLiteral("WorldExplorerStatsScreen")),
                  plain(QStringLiteral("trails"), QStringLiteral("ExplorerTrailsScreen")),
                  AppRoute{QStringLiteral("trail-detail"),
                           [](const RouteState& state) {
                             const auto* trail = extraAs<ExplorerTrail>(state);
                             return placeholder(QStringLiteral("ExplorerTrailDetailScreen"),
                                                {{QStringLiteral("trailId"),
                                                  trail ? trail->id : QStringLiteral("none")}});
                           }},
                  plain(QStringLiteral("competition"), QStringLiteral("ExplorerCompetitionScreen"))});

  return {
      plain(QStringLiteral("events"), QStringLiteral("EventsListScreen")),
      AppRoute{QStringLiteral("events/:id"),
               [](const RouteState& state) {
                 return placeholder(QStringLiteral("EventDetailScreen"),
                                    {{QStringLiteral("eventId"), intText(state, QStringLiteral("id"))},
                                     {QStringLiteral("preloadedEvent"), preloadedEventText(state.extra)}});
               }},
      plain(QStringLiteral("persons"), QStringLiteral("PersonsListScreen")),
      withId(QStringLiteral("persons/:id"), QStringLiteral("PersonDetailScreen"), QStringLiteral("camperId"),
             QStringLiteral("id")),
      plain(QStringLiteral("equipment"), QStringLiteral("EquipmentGroupsScreen")),
      plain(QStringLiteral("reports"), QStringLiteral("ReportsScreen")),
      plain(QStringLiteral("feed"), QStringLiteral("SocialFeedScreen")),
      AppRoute{QStringLiteral("login-approve-scan"),
               [](const RouteState&) -> QWidget* { return new LoginApproveScanScreen(); }},
      plain(QStringLiteral("karma"), QStringLiteral("KarmaLeaderboardScreen")),
      plain(QStringLiteral("drawing"), QStringLiteral("DrawingGamesScreen")),
      plain(QStringLiteral("flashlight"), QStringLiteral("FlashlightScreen")),
      plain(QStringLiteral("noise-meter"), QStringLiteral("NoiseMeterScreen")),
      plain(QStringLiteral("wish-box"), QStringLiteral("WishBoxScreen")),
      plain(QStringLiteral("polls"), QStringLiteral("PollsScreen")),
      AppRoute{QStringLiteral("notifications"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) return placeholder(QStringLiteral("NotificationsScreen"));
                 return new NotificationsScreen(NotificationsScreen::Services::fromRegistry());
               }},
      plain(QStringLiteral("settings"), QStringLiteral("SettingsScreen")),
      // -- report problem --
      AppRoute{QStringLiteral("report-problem"),
               [](const RouteState& state) -> QWidget* {
                 const auto* log = extraAs<ReportLogAttachment>(state);
                 return new ReportProblemScreen(log ? std::optional<ReportLogAttachment>(*log) : std::nullopt);
               }},
      // -- end report problem --
      // watch log
      AppRoute{QStringLiteral("wear-debug"), [](const RouteState&) -> QWidget* { return new WearDebugScreen(); }},
      withId(QStringLiteral("qr-debug/:gameId"), QStringLiteral("QrDebugScreen"), QStringLiteral("gameId"),
             QStringLiteral("gameId")),
      // -- pending changes screen --
      AppRoute{QStringLiteral("pending"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) return placeholder(QStringLiteral("PendingChangesScreen"));
                 return new PendingChangesScreen(PendingChangesScreen::Services::fromRegistry());
               }},
      // -- end pending changes screen --
      AppRoute{QStringLiteral("barcode"),
               [](const RouteState& state) {
                 return placeholder(QStringLiteral("EquipmentBarcodeSearchScreen"),
                                    {{QStringLiteral("code"),
                                      state.queryParam(QStringLiteral("code")).value_or(QStringLiteral("none"))}});
               }},
      plain(QStringLiteral("attachments"), QStringLiteral("AttachmentsScreen")),
      AppRoute{QStringLiteral("qr-scan/:code"),
               [](const RouteState& state) {
                 return placeholder(QStringLiteral("DeepLinkScanScreen"),
                                    {{QStringLiteral("code"), state.param(QStringLiteral("code"))}});
               }},
      AppRoute{QStringLiteral("sound-library"),
               [](const RouteState& state) {
                 const bool moderation =
                     state.queryParam(QStringLiteral("tab")) == QStringLiteral("moderation");
                 return placeholder(QStringLiteral("SoundLibraryScreen"),
                                    {{QStringLiteral("moderationTab"),
                                      moderation ? QStringLiteral("true") : QStringLiteral("false")}});
               }},
      plain(QStringLiteral("quiz"), QStringLiteral("QuizSetsScreen"),
            {AppRoute{QStringLiteral(":setId/topics"),
                      [quizSetName](const RouteState& state) {
                        return placeholder(QStringLiteral("QuizTopicsScreen"),
                                           {{QStringLiteral("setId"), intText(state, QStringLiteral("setId"))},
                                            {QStringLiteral("setName"), quizSetName(state)}});
                      },
                      {AppRoute{QStringLiteral(":topicId"),
                                [](const RouteState& state) {
                                  const auto* name = extraAs<QString>(state);
                                  return placeholder(
                                      QStringLiteral("QuizPracticeScreen"),
                                      {{QStringLiteral("topicId"), intText(state, QStringLiteral("topicId"))},
                                       {QStringLiteral("topicName"), name ? *name : QString()}});
                                }}}},
             AppRoute{QStringLiteral(":setId/exam"),
                      [quizSetName](const RouteState& state) {
                        return placeholder(QStringLiteral("QuizExamScreen"),
                                           {{QStringLiteral("setId"), intText(state, QStringLiteral("setId"))},
                                            {QStringLiteral("setName"), quizSetName(state)}});
                      }}}),
      plain(QStringLiteral("stopwatch"), QStringLiteral("StopwatchListScreen"),
            {AppRoute{QStringLiteral(":eventId"),
                      [](const RouteState& state) {
                        return placeholder(QStringLiteral("StopwatchTimingScreen"),
                                           {{QStringLiteral("eventId"), state.param(QStringLiteral("eventId"))}});
                      },
                      {plain(QStringLiteral("results"), QStringLiteral("StopwatchResultsScreen"))}}}),
      plain(QStringLiteral("compass"), QStringLiteral("CompassScreen"),
            {plain(QStringLiteral("settings"), QStringLiteral("CompassSettingsScreen"))}),
      AppRoute{QStringLiteral("games"),
               [](const RouteState&) { return placeholder(QStringLiteral("GamesListScreen")); },
               games},
      plain(QStringLiteral("chat"), QStringLiteral("ChatRoomsScreen"),
            {AppRoute{QStringLiteral(":room"),
                      [](const RouteState& state) {
                        return placeholder(QStringLiteral("ChatConversationScreen"),
                                           {{QStringLiteral("roomId"), state.param(QStringLiteral("room"))},
                                            {QStringLiteral("title"), extraMapText(state, QStringLiteral("title"))}});
                      }}}),
  };
}

namespace {
// "/": only a centred busy indicator, shown until the redirect moves on.
QWidget* busyPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("StartPage"));
  auto* layout = new QVBoxLayout(page);
  auto* progress = new QProgressBar(page);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(160);
  progress->setAccessibleName(AppLocalizations::pair(QStringLiteral("Načítání"), QStringLiteral("Loading")));
  layout->addStretch();
  layout->addWidget(progress, 0, Qt::AlignCenter);
  layout->addStretch();
  return page;
}
}  // namespace

QList<AppRoute> appRoutes() {
  return {
      AppRoute{QStringLiteral("/"), [](const RouteState&) { return busyPage(); }},
      AppRoute{QStringLiteral("/server-selection"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return placeholder(QStringLiteral("ServerSelectionScreen"));
                 return new ServerSelectionScreen(registry->read<SettingsProvider>());
               }},
      AppRoute{QStringLiteral("/login"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return placeholder(QStringLiteral("LoginScreen"));
                 return new LoginScreen(registry->read<AuthProvider>(), registry->read<AuthService>(),
                                        registry->read<SettingsProvider>(), registry->read<UpdateProvider>(),
                                        registry->read<UpdateService>());
               }},
      AppRoute{QStringLiteral("/mfa-verify"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return placeholder(QStringLiteral("MfaVerifyScreen"));
                 return new MfaVerifyScreen(registry->read<AuthProvider>());
               }},
      AppRoute{QStringLiteral("/home"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return placeholder(QStringLiteral("DashboardScreen"));
                 return new DashboardScreen(registry->read<AuthProvider>());
               },
               homeRoutes()},
  };
}

RedirectFacts RedirectFacts::of(const AuthProvider& auth, const SettingsProvider& settings) {
  return RedirectFacts{settings.serverUrl().has_value(), auth.isLoading(), auth.isAuthenticated(),
                       auth.mfaChallenge().has_value()};
}

std::optional<QString> appRedirect(const RedirectFacts& facts, const RouteState& state) {
  const QString& path = state.path;
  const auto to = [&path](const QString& target) -> std::optional<QString> {
    if (path == target) return std::nullopt;
    return target;
  };
  if (!facts.hasServer) return to(QStringLiteral("/server-selection"));
  if (facts.authLoading) return std::nullopt;
  if (facts.authenticated) {
    if (path != u'/' && path != QStringLiteral("/login")) return std::nullopt;
    if (std::optional<QString> link = std::exchange(pendingDeepLink(), std::nullopt)) return *link;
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

std::optional<QrGame> findLoadedQrGame(qint64 id) {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return std::nullopt;
  for (const QrGame& game : registry->read<QrGamesProvider>()->games()) {
    if (game.id == id) return game;
  }
  return std::nullopt;
}

QString preloadedEventText(const std::any& extra) {
  if (const auto* event = std::any_cast<Event>(&extra)) return QString::number(event->nId);
  if (const auto* event = std::any_cast<std::shared_ptr<Event>>(&extra); event && *event) {
    return QString::number((*event)->nId);
  }
  return QStringLiteral("none");
}

AppRouter* buildRouter(AuthProvider* auth, AppNavigator* navigator, SettingsProvider* settings,
                       QObject* parent) {
  auto redirect = [auth, settings](const RouteState& state) { return appRedirect(RedirectFacts::of(*auth, *settings), state); };
  return new AppRouter(navigator, appRoutes(), std::move(redirect), &appRouteException, {auth, settings},
                       parent);
}
