// The router's mechanics (matching, page stacks, pushes, redirects and their limit, refresh on a
// notification, locations that match nothing), the application's redirect rules, and the route
// table below "/home".

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVariantMap>

#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "models/diary/event.h"
#include "models/explorer/explorer_trail.h"
#include "models/multiplayer/multiplayer_records.h"
#include "navigation/app_navigator.h"
#include "navigation/deep_link_controller.h"
#include "navigation/router.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games.h"
#include "screens/placeholder_screen.h"
#include "screens/qr/qr_debug_screen.h"
#include "screens/qr/qr_routes.h"
#include "utils/change_notifier.h"

namespace {

// The object name is what the tests recognise a page by. The widget has no parent, so it belongs
// to whoever receives it.
QWidget* named(const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

// The builder captures the name by value, so it stays valid after the argument is gone. Children
// may be given too, and each level of them puts one more page on the stack.
AppRoute leaf(const QString& path, const QString& name, QList<AppRoute> children = {}) {
  return AppRoute{path, [name](const RouteState&) { return named(name); }, std::move(children)};
}

// A small tree of the same shape as the application's.
QList<AppRoute> testRoutes() {
  // Two shapes matter here. "events/:id" is a sibling of "events", so "/home/events/12" builds
  // home and the event with no list between them, while the children of "games" are nested and
  // bring the games page along. "manage" stands before ":gameId" because both fit the segment
  // "manage" and the earlier one has to win.
  return {
      leaf(QStringLiteral("/"), QStringLiteral("start")),
      leaf(QStringLiteral("/login"), QStringLiteral("login")),
      leaf(QStringLiteral("/home"), QStringLiteral("home"),
           {leaf(QStringLiteral("events"), QStringLiteral("events")),
            AppRoute{QStringLiteral("events/:id"),
                     [](const RouteState& state) {
                       return named(QStringLiteral("event ") + state.param(QStringLiteral("id")));
                     }},
            leaf(QStringLiteral("games"), QStringLiteral("games"),
                 {leaf(QStringLiteral("manage"), QStringLiteral("manage")),
                  AppRoute{QStringLiteral(":gameId"), [](const RouteState& state) {
                             return named(QStringLiteral("game ") +
                                          state.param(QStringLiteral("gameId")));
                           }}})})};
}

// The names come in stack order, the bottom page first and the visible one last.
QStringList pageNames(const AppNavigator& navigator) {
  QStringList names;
  for (const AppNavigator::Page& page : navigator.pages()) names << page.widget->objectName();
  return names;
}

class RouterTest : public ::testing::Test {
 protected:
  // Each test calls this itself, because the redirect differs between them. The exception handler
  // only records the location and navigates nowhere, so a test can tell that the router left the
  // stack as it was. The one refresh source is the fixture's own notifier.
  void make(AppRouter::Redirect redirect = {}) {
    router = std::make_unique<AppRouter>(
        &navigator, testRoutes(), std::move(redirect),
        [this](AppRouter&, const QString& location) { failures << location; },
        QList<ChangeNotifier*>{&source});
  }

  AppNavigator navigator;
  ChangeNotifier source;
  QStringList failures;
  // Declared last so that it is destroyed first, while the navigator and the notifier, which it
  // was given as plain pointers, still exist.
  std::unique_ptr<AppRouter> router;
};

TEST_F(RouterTest, GoBuildsTheMatchedChainAndPopReturnsToTheParent) {
  make();
  // The query takes no part in the matching: the path alone picks home and "events/:id", with id
  // 12.
  router->go(QStringLiteral("/home/events/12?x=1"));
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "event 12"}));
  // The location is kept as it was given, query included.
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home/events/12?x=1"));
  EXPECT_TRUE(router->canPop());
  router->pop();
  // The page below has its own location, "/home", without the query of the page that left.
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home"));
  EXPECT_FALSE(router->canPop());
}

TEST_F(RouterTest, FixedSegmentsWinOverParametersListedAfterThem) {
  make();
  // "manage" would also fit ":gameId" and build "game manage"; the order of the list decides.
  router->go(QStringLiteral("/home/games/manage"));
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "games", "manage"}));
  // The slash at the end adds no empty segment: this still matches ":gameId" with 7.
  router->go(QStringLiteral("/home/games/7/"));
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "games", "game 7"}));
}

TEST_F(RouterTest, GoKeepsThePagesItSharesWithTheStack) {
  make();
  router->go(QStringLiteral("/home/events"));
  // QPointer turns null once its widget is deleted, so it can be asked later whether the page
  // still lives.
  const QPointer<QWidget> home = navigator.pages().first().widget;
  const QPointer<QWidget> events = navigator.pages().last().widget;
  // The new chain is home and event 3. Only home is common to both chains, so the events page goes
  // and a new page takes its place.
  router->go(QStringLiteral("/home/events/3"));
  // Compares the widgets and not their names, since a rebuilt home page would carry the same name.
  EXPECT_EQ(navigator.pages().first().widget, home.data());
  // The page that left is no longer mounted, even before its deferred deletion runs.
  ASSERT_TRUE(events);
  EXPECT_FALSE(isMounted(events));
  EXPECT_TRUE(isMounted(home));
  // Deferred deletions wait for an event loop, and none runs in this test, so they are delivered
  // by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(events);
}

// A go to "/home/games/5" would build home, games and the game. A push keeps the stack and puts
// only the last page of the matched chain on top of it.
TEST_F(RouterTest, PushAddsOnlyTheTargetPageAndReportsItsLocation) {
  make();
  router->go(QStringLiteral("/home/events"));
  QStringList reported;
  // Connected after the go, so the list starts with the location of the push.
  QObject::connect(router.get(), &AppRouter::locationChanged,
                   [&](const QString& l) { reported << l; });
  router->push(QStringLiteral("/home/games/5"), QStringLiteral("extra"));
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "events", "game 5"}));
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home/games/5"));
  router->pop();
  // A pop reports as well, with the location of the page that is uncovered.
  EXPECT_EQ(reported, (QStringList{"/home/games/5", "/home/events"}));
}

TEST_F(RouterTest, ExtraAndQueryReachTheBuilder) {
  // The state is copied out of the builder, which receives it by reference, so that it can be
  // examined after the go. It stays empty if the builder never ran.
  std::optional<RouteState> seen;
  QList<AppRoute> routes = {AppRoute{QStringLiteral("/a/:id"), [&seen](const RouteState& state) {
                                       seen = state;
                                       return named(QStringLiteral("a"));
                                     }}};
  // The fixture's router is not made here; this one uses the same navigator, with no redirect, no
  // exception handler and no refresh source.
  AppRouter local(&navigator, routes, {}, {}, {});
  // Path and query are both percent-decoded: "r%C3%A1j" is the UTF-8 form of "ráj" and "A%20B"
  // becomes "A B".
  local.go(QStringLiteral("/a/r%C3%A1j?code=A%20B&flag"), QVariantMap{{"k", 1}});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->param(QStringLiteral("id")), QStringLiteral("ráj"));
  EXPECT_EQ(seen->queryParam(QStringLiteral("code")), QStringLiteral("A B"));
  // A key without a value is present and gives an empty string, while a key that is not there
  // gives nullopt. Builders can tell the two apart.
  EXPECT_EQ(seen->queryParam(QStringLiteral("flag")), QString());
  EXPECT_EQ(seen->queryParam(QStringLiteral("none")), std::nullopt);
  // The cast needs the exact type that was put in and throws std::bad_any_cast for another one.
  EXPECT_EQ(std::any_cast<QVariantMap>(seen->extra).value("k"), 1);
}

// A builder may make its page in the navigator from the start; the router then pushes it as any
// other page, for a go and for a push alike.
TEST_F(RouterTest, BuildersMayMakeTheirPageInTheNavigator) {
  // Collects the host each builder was offered, in the order of the calls.
  QList<QWidget*> hosts;
  const auto inHost = [&hosts](const QString& name) {
    return [&hosts, name](const RouteState& state) -> QWidget* {
      hosts << state.host;
      // With the host as its parent the page is a child of the navigator before the router has
      // pushed it.
      auto* page = new QWidget(state.host);
      page->setObjectName(name);
      return page;
    };
  };
  QList<AppRoute> routes = {AppRoute{QStringLiteral("/a"), inHost(QStringLiteral("a"))},
                            AppRoute{QStringLiteral("/b"), inHost(QStringLiteral("b"))}};
  AppRouter local(&navigator, routes, {}, {}, {});
  local.go(QStringLiteral("/a"));
  local.push(QStringLiteral("/b"));
  // The host is the navigator itself, for the go as well as for the push.
  EXPECT_EQ(hosts, (QList<QWidget*>{&navigator, &navigator}));
  EXPECT_EQ(pageNames(navigator), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(navigator.currentWidget()->objectName(), QStringLiteral("b"));
  // Each page counts once, although it was a child of the navigator already when it was pushed.
  EXPECT_EQ(navigator.count(), 2);
  navigator.maybePop();
  EXPECT_EQ(navigator.currentWidget()->objectName(), QStringLiteral("a"));
}

TEST_F(RouterTest, LocationsWithoutARouteGoToTheExceptionHandler) {
  make();
  // Gives the stack a known state, which the failed locations below must not disturb.
  router->go(QStringLiteral("/home"));
  // Four ways to miss: an unknown child of a known route, an unknown root, a location with a
  // scheme, and a segment too many after a parameter that matched.
  for (const QString& location :
       {QStringLiteral("/home/nowhere"), QStringLiteral("/elsewhere"),
        QStringLiteral("orvik://event/12"), QStringLiteral("/home/events/1/x")}) {
    router->go(location);
  }
  // The handler is told once for each location, with the text as it was given.
  EXPECT_EQ(failures,
            (QStringList{"/home/nowhere", "/elsewhere", "orvik://event/12", "/home/events/1/x"}));
  // The handler of this fixture does nothing but record, so the last location that matched is
  // still the current one.
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home"));
}

TEST_F(RouterTest, RedirectsChainUpToTheLimitAndALoopNavigatesNowhere) {
  // "/home/events/<n>" sends to n-1 until 0, which goes to "/home/events".
  make([](const RouteState& state) -> std::optional<QString> {
    if (!state.path.startsWith(QStringLiteral("/home/events/"))) return std::nullopt;
    // The last segment as a number. Text that is no number gives 0 and would go to the list like
    // "0".
    const int n = state.path.section(u'/', -1).toInt();
    if (n == 0) return QStringLiteral("/home/events");
    if (n > 100) return state.path;  // a redirect to itself is no redirect
    return QStringLiteral("/home/events/%1").arg(n - 1);
  });
  router->go(QStringLiteral("/home/events/4"));  // 4→3→2→1→0→list: five redirects
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home/events"));
  // 5→4→3→2→1→0→list is one redirect more than the limit allows.
  router->go(QStringLiteral("/home/events/5"));  // six: refused, nothing changes
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home/events"));
  // 200 is above 100, so the redirect answers with the very path it was asked about. The router
  // takes that as permission and opens the page instead of going round until the limit.
  router->go(QStringLiteral("/home/events/200"));
  EXPECT_EQ(router->currentLocation(), QStringLiteral("/home/events/200"));
}

TEST_F(RouterTest, ANotificationRerunsTheRedirectForTheCurrentLocation) {
  // Captured by reference, so the test can change it under the router. The router learns of the
  // change only through the notifier.
  bool signedIn = true;
  make([&signedIn](const RouteState& state) -> std::optional<QString> {
    if (!signedIn && state.path != QStringLiteral("/login")) return QStringLiteral("/login");
    return std::nullopt;
  });
  router->go(QStringLiteral("/home/events"));
  router->push(QStringLiteral("/home/games/1"));
  source.notifyListeners();  // nothing changed: the stack stays, pushed page included
  // Navigating again to "/home/games/1" would have built home, games and the game. The events page
  // below shows that the stack was left alone.
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "events", "game 1"}));
  signedIn = false;
  source.notifyListeners();
  // The redirect answers "/login", and the whole stack is replaced by the chain of that location,
  // the pushed page included.
  EXPECT_EQ(pageNames(navigator), (QStringList{"login"}));
}

TEST_F(RouterTest, APagePushedPastTheRouterIsJudgedByTheRoutedPageBelow) {
  // The application's rule for a signed-in user: only the start and the sign-in go home.
  bool signedIn = true;
  make([&signedIn](const RouteState& state) -> std::optional<QString> {
    const bool entry = state.path == u'/' || state.path == QStringLiteral("/login");
    // The type is written out because the two arms of the conditional need a common one: a QString
    // and nullopt have none by themselves.
    if (signedIn) return entry ? std::optional<QString>(QStringLiteral("/home")) : std::nullopt;
    if (state.path != QStringLiteral("/login")) return QStringLiteral("/login");
    return std::nullopt;
  });
  router->go(QStringLiteral("/home/events"));
  QPointer<QWidget> detail = named(QStringLiteral("detail"));
  // Pushed on the navigator directly, so the router has no location for this page. The redirect is
  // asked about "/home/events", the routed page below, and lets it stay.
  navigator.push(detail);
  source.notifyListeners();
  // Runs deletions that may be waiting, so that a page thrown away by the refresh would show as a
  // null pointer in the next line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(detail);
  EXPECT_EQ(pageNames(navigator), (QStringList{"home", "events", "detail"}));
  signedIn = false;
  source.notifyListeners();
  // When the routed page below has to go, the page on top of it goes too.
  EXPECT_EQ(pageNames(navigator), (QStringList{"login"}));
}

// ---- The application's rules ----

struct RedirectCase {
  // Also the last part of the test's name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  RedirectFacts facts;
  const char* path;
  // Passed on as RouteState::stacked. It matters for the server selection of a signed-out user,
  // which stays when stacked and moves on to the login when alone.
  bool stacked;
  std::optional<QString> pendingLink;
  // Empty means that the rules let the location through.
  std::optional<QString> expected;
  bool linkLeft;  // the pending link is still there afterwards
};

// GoogleTest finds this by the argument's type and prints the case's name in messages in place of
// the raw bytes of the struct.
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class AppRedirectTest : public ::testing::TestWithParam<RedirectCase> {
 protected:
  // The pending link lives outside the fixture and is shared by the whole process. Without the
  // reset, a case that leaves its link would hand it on to the next test.
  void TearDown() override { pendingDeepLink().reset(); }
};

// The values are given by position, so a change in the order of the fields of RedirectFacts
// changes the meaning of all these constants without an error from the compiler.
constexpr RedirectFacts kNoServer{false, false, false, false};
constexpr RedirectFacts kNoServerSignedIn{false, false, true, false};
constexpr RedirectFacts kLoading{true, true, false, false};
// The same as kLoading but for the fifth value, which the other constants leave at its default.
// That one value sends "/" to "/home" instead of letting it stay.
constexpr RedirectFacts kRestoring{true, true, false, false, true};
constexpr RedirectFacts kSignedIn{true, false, true, false};
constexpr RedirectFacts kMfa{true, false, false, true};
constexpr RedirectFacts kSignedOut{true, false, false, false};

TEST_P(AppRedirectTest, DecidesInTheRulesOrder) {
  const RedirectCase& c = GetParam();
  // Set before the call, because the rules read the link and may also take it.
  pendingDeepLink() = c.pendingLink;
  RouteState state;
  state.path = QString::fromUtf8(c.path);
  // The paths of the table have no query, so path and location are the same.
  state.location = state.path;
  state.stacked = c.stacked;
  EXPECT_EQ(appRedirect(c.facts, state), c.expected);
  // Checks the side effect: a link that the rules returned as the target must be gone, or it would
  // be opened a second time, and any other link must still be there.
  EXPECT_EQ(pendingDeepLink().has_value(), c.linkLeft);
}

// One value serves as the pending link and as the expected target.
const QString kLink = QStringLiteral("/home/events/12");

// In each row the first {} or link is the pending one and the next value is the expected target.
// The link is taken in two cases only, when a signed-in user stands at "/" or "/login": the answer
// is then the link and not "/home". While loading, while restoring and when signed out it is kept
// for later, even if the answer is another page. A missing server is decided first, before the
// sign-in counts.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppRedirectTest,
    ::testing::Values(
        RedirectCase{"NoServerStart", kNoServer, "/", false, {}, "/server-selection", false},
        RedirectCase{
            "NoServerSelectionStays", kNoServer, "/server-selection", false, {}, {}, false},
        RedirectCase{"NoServerBeatsSignedIn",
                     kNoServerSignedIn,
                     "/home/events",
                     false,
                     {},
                     "/server-selection",
                     false},
        RedirectCase{"LoadingLetsAnythingThrough", kLoading, "/home/events", false, {}, {}, false},
        RedirectCase{"LoadingKeepsTheLink", kLoading, "/login", false, kLink, {}, true},
        RedirectCase{"LoadingStartStays", kLoading, "/", false, {}, {}, false},
        RedirectCase{"RestoringStartGoesHome", kRestoring, "/", false, {}, "/home", false},
        RedirectCase{"RestoringStartKeepsTheLink", kRestoring, "/", false, kLink, "/home", true},
        RedirectCase{"RestoringLetsHomeThrough", kRestoring, "/home", false, {}, {}, false},
        RedirectCase{"RestoringLoginStays", kRestoring, "/login", false, kLink, {}, true},
        RedirectCase{"SignedInStartGoesHome", kSignedIn, "/", false, {}, "/home", false},
        RedirectCase{"SignedInLoginGoesHome", kSignedIn, "/login", false, {}, "/home", false},
        RedirectCase{"SignedInLoginOpensTheLink", kSignedIn, "/login", false, kLink, kLink, false},
        RedirectCase{"SignedInStartOpensTheLink", kSignedIn, "/", false, kLink, kLink, false},
        RedirectCase{
            "SignedInElsewhereKeepsTheLink", kSignedIn, "/mfa-verify", false, kLink, {}, true},
        RedirectCase{
            "SignedInServerSelectionStays", kSignedIn, "/server-selection", false, {}, {}, false},
        RedirectCase{"MfaFromLogin", kMfa, "/login", false, {}, "/mfa-verify", false},
        RedirectCase{"MfaStays", kMfa, "/mfa-verify", false, {}, {}, false},
        RedirectCase{"MfaFromHome", kMfa, "/home", false, {}, "/mfa-verify", false},
        RedirectCase{"SignedOutHome", kSignedOut, "/home/events", false, {}, "/login", false},
        RedirectCase{"SignedOutLoginStays", kSignedOut, "/login", false, {}, {}, false},
        RedirectCase{"SignedOutMfa", kSignedOut, "/mfa-verify", false, {}, "/login", false},
        RedirectCase{"SignedOutPushedServerSelectionStays",
                     kSignedOut,
                     "/server-selection",
                     true,
                     {},
                     {},
                     false},
        RedirectCase{"SignedOutServerSelectionAloneMovesOn",
                     kSignedOut,
                     "/server-selection",
                     false,
                     {},
                     "/login",
                     false},
        RedirectCase{"SignedOutKeepsTheLink", kSignedOut, "/", false, kLink, "/login", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppRouteException, OwnSchemeIsLeftAloneAnythingElseGoesHome) {
  AppNavigator navigator;
  QList<AppRoute> routes = {leaf(QStringLiteral("/home"), QStringLiteral("home")),
                            leaf(QStringLiteral("/login"), QStringLiteral("login"))};
  // The application's handler is tested here with two plain routes and without its redirect rules,
  // so that any move comes from the handler.
  AppRouter router(&navigator, routes, {}, &appRouteException, {});
  router.go(QStringLiteral("/login"));
  // Matches no route, and the handler leaves the stack as it is: the login stays.
  router.go(QStringLiteral("orvik://home/events/3"));
  EXPECT_EQ(router.currentLocation(), QStringLiteral("/login"));
  // Also matches nothing, but has no scheme of its own, so the handler sends the router to
  // "/home".
  router.go(QStringLiteral("/home/missing"));
  EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
}

// ---- The route table ----

int countRoutes(const QList<AppRoute>& routes) {
  // Each route counts for one plus everything below it. The small tree at the top of this file
  // gives 8: three roots, three routes below home and two below games.
  int count = 0;
  for (const AppRoute& route : routes) count += 1 + countRoutes(route.routes);
  return count;
}

struct TableCase {
  const char* location;
  // What the caller passes along with the location; some routes choose another screen or other
  // arguments by it.
  std::any extra;
  const char* screen;
  // Compared as a list, so the order of the arguments counts as well as their values.
  QList<QPair<QString, QString>> arguments;
};

// Runs the application's real table without redirects, so that a location opens whatever the
// sign-in state would say.
class RouteTableTest : public ::testing::Test {
 protected:
  // Gives null when the page on top is not a placeholder. The arcade test below relies on that to
  // recognise games with a page of their own.
  PlaceholderScreen* open(const QString& location, std::any extra = {}) {
    router.go(location, std::move(extra));
    return qobject_cast<PlaceholderScreen*>(navigator.topPage());
  }

  AppNavigator navigator;
  // Declared after the navigator, whose address it takes, and therefore destroyed before it.
  AppRouter router{&navigator, appRoutes(), {}, &appRouteException, {}};
};

TEST_F(RouteTableTest, HasTheFullTree) {
  // Counts every level of the tree, while the next line counts only the direct children of home.
  // The numbers are exact, so a route added or removed has to change them here too.
  EXPECT_EQ(countRoutes(appRoutes()), 97);
  EXPECT_EQ(homeRoutes().size(), 29);
  EXPECT_EQ(arcadeGameSegments().size(), 41);
}

TEST_F(RouteTableTest, LocationsResolveToTheirScreensWithTheirArguments) {
  using Args = PlaceholderScreen::Arguments;
  // Several locations appear twice to show that the extra decides. "/home/games/qr/5" opens the
  // list of games when it comes alone and the game's detail when the game comes with it;
  // multiplayer sessions work alike. The type of the extra differs by route: the topics of a quiz
  // take a map with "setName", one topic takes a plain string. Parameters arrive decoded,
  // "tábor%201" as "tábor 1".
  const QList<TableCase> cases = {
      {"/home/events", {}, "EventsListScreen", {}},
      {"/home/events/42",
       {},
       "EventDetailScreen",
       Args{{"eventId", "42"}, {"preloadedEvent", "none"}}},
      {"/home/events/42", Event{.nId = 42}, "EventDetailScreen",
       Args{{"eventId", "42"}, {"preloadedEvent", "42"}}},
      {"/home/persons/7", {}, "PersonDetailScreen", Args{{"camperId", "7"}}},
      {"/home/barcode", {}, "EquipmentBarcodeSearchScreen", Args{{"code", "none"}}},
      {"/home/barcode?code=EQ%2042", {}, "EquipmentBarcodeSearchScreen", Args{{"code", "EQ 42"}}},
      {"/home/sound-library?tab=moderation",
       {},
       "SoundLibraryScreen",
       Args{{"moderationTab", "true"}}},
      {"/home/sound-library?tab=mine", {}, "SoundLibraryScreen", Args{{"moderationTab", "false"}}},
      {"/home/sound-library", {}, "SoundLibraryScreen", Args{{"moderationTab", "false"}}},
      {"/home/quiz/3/exam", {}, "QuizExamScreen", Args{{"setId", "3"}, {"setName", ""}}},
      {"/home/quiz/3/topics", QVariantMap{{"setName", "Uzly"}}, "QuizTopicsScreen",
       Args{{"setId", "3"}, {"setName", "Uzly"}}},
      {"/home/quiz/3/topics/8", QStringLiteral("Lodní uzly"), "QuizPracticeScreen",
       Args{{"topicId", "8"}, {"topicName", "Lodní uzly"}}},
      {"/home/stopwatch/run-1", {}, "StopwatchTimingScreen", Args{{"eventId", "run-1"}}},
      {"/home/stopwatch/run-1/results", {}, "StopwatchResultsScreen", {}},
      {"/home/compass/settings", {}, "CompassSettingsScreen", {}},
      {"/home/games/qr/manage", {}, "QrManageScreen", {}},
      {"/home/games/qr/manage/login-codes", {}, "QrLoginCodesScreen", {}},
      {"/home/games/qr/manage/9", {}, "QrManageGameDetailScreen", Args{{"gameId", "9"}}},
      {"/home/games/qr/5", {}, "QrGamesScreen", {}},
      {"/home/games/qr/5", QrGameRouteExtra{QrGame{5, "Les"}, QrGamePosition{49.5, 17.25}},
       "GameDetailScreen", Args{{"gameId", "5"}, {"position", "49.5,17.25"}}},
      {"/home/games/multiplayer/4", {}, "MultiplayerSessionsScreen", {}},
      {"/home/games/multiplayer/4?highlight=true", GameSession{4}, "MultiplayerGameScreen",
       Args{{"sessionId", "4"}, {"highlight", "true"}}},
      {"/home/games/multiplayer/4", GameSession{4}, "MultiplayerGameScreen",
       Args{{"sessionId", "4"}, {"highlight", "false"}}},
      {"/home/games/multiplayer/2/setup", {}, "GameSetupRouteScreen", Args{{"gameTypeId", "2"}}},
      {"/home/games/explorer/trail-detail",
       ExplorerTrail(QStringLiteral("t1"), QDateTime(), {}, {}), "ExplorerTrailDetailScreen",
       Args{{"trailId", "t1"}}},
      {"/home/games/explorer/competition", {}, "ExplorerCompetitionScreen", {}},
      {"/home/chat/tábor%201", QVariantMap{{"title", "Tábor"}}, "ChatConversationScreen",
       Args{{"roomId", "tábor 1"}, {"title", "Tábor"}}},
      {"/home/chat/general",
       {},
       "ChatConversationScreen",
       Args{{"roomId", "general"}, {"title", ""}}},
  };
  // The cases share one router, so each starts from the stack that the one before it left. The
  // trace names the location in a failure.
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.location);
    PlaceholderScreen* screen = open(QString::fromUtf8(c.location), c.extra);
    // Ends the test on a null page, because the lines below use the pointer.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->screenName(), QString::fromUtf8(c.screen));
    EXPECT_EQ(screen->arguments(), c.arguments);
  }
}

TEST_F(RouteTableTest, TheQrLogOfAGameOpensForThatGame) {
  router.go(QStringLiteral("/home/qr-debug/3"));
  // This screen is a real one and no placeholder, so open() would return null for it.
  auto* screen = qobject_cast<QrDebugScreen*>(navigator.topPage());
  ASSERT_NE(screen, nullptr);
  // The segment "3" reaches the screen as a number.
  EXPECT_EQ(screen->gameId(), 3);
}

TEST_F(RouteTableTest, EveryArcadeGameHasItsScreen) {
  // A few names spelled out in full, since the loop over the catalogue checks only how a name
  // begins.
  const QList<QPair<QString, QString>> named = {{"lights-out", "GameLightsOutScreen"},
                                                {"2048", "Game2048Screen"},
                                                {"veda-vozeda", "GameVedaVozedaScreen"}};
  for (const auto& [segment, screen] : named) {
    if (hasArcadeGame(segment)) continue;  // built by now: its page is checked below
    EXPECT_EQ(open(QStringLiteral("/home/games/") + segment)->screenName(), screen);
  }
  for (const QString& segment : arcadeGameSegments()) {
    PlaceholderScreen* page = open(QStringLiteral("/home/games/") + segment);
    if (hasArcadeGame(segment)) {
      // A game built into this version opens its own page.
      EXPECT_EQ(page, nullptr) << segment.toStdString();
      // The type of the page is checked only if a plugin can be made for the segment; otherwise
      // the missing placeholder and the depth of the stack have to do.
      if (makeArcadeGamePlugin(segment)) {
        EXPECT_NE(qobject_cast<ArcadeGamePage*>(navigator.topPage()), nullptr)
            << segment.toStdString();
      }
      // Home, games and the game, the same depth as for a placeholder.
      EXPECT_EQ(navigator.pages().size(), 3);
      continue;
    }
    ASSERT_NE(page, nullptr) << segment.toStdString();
    EXPECT_TRUE(page->screenName().startsWith(QStringLiteral("Game"))) << segment.toStdString();
    EXPECT_EQ(navigator.pages().size(), 3);  // home, games, the game
  }
}

TEST_F(RouteTableTest, StandInsShowTheirTitleInTheLanguageNotTheScreenName) {
  struct Case {
    const char* location;
    const char* screen;
    const char* titleCs;
    const char* titleEn;
    const char* noteEn;
  };
  const char* screenNote = "This screen is not in this version yet.";
  const Case cases[] = {
      {"/home/compass", "CompassScreen", "Kompas", "Compass", screenNote},
      {"/home/games/qr/manage", "QrManageScreen", "Správa QR her", "QR games management",
       screenNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // Held by QPointer because events are processed below, and a page deleted meanwhile would
    // leave a plain pointer dangling.
    QPointer<PlaceholderScreen> screen = open(QString::fromUtf8(c.location));
    ASSERT_NE(screen, nullptr);
    // The screen's name stays available as the object name, while the title is what the user
    // reads.
    EXPECT_EQ(screen->objectName(), QString::fromUtf8(c.screen));
    // The first title is expected in Czech, so each round has to begin with that language set.
    EXPECT_EQ(screen->title(), QString::fromUtf8(c.titleCs));
    // The open page follows a change of language.
    AppLocalizations::setLocale(QStringLiteral("en"));
    // Lets queued events run before the title is read, so that an update delivered through the
    // event loop can arrive.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The page must have been translated in place: a replaced one would have been deleted and the
    // pointer null.
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QString::fromUtf8(c.titleEn));
    auto* note = screen->findChild<QLabel*>(QStringLiteral("placeholderNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8(c.noteEn));
    // Back to Czech for the next case, which checks its Czech title first, and for the tests that
    // follow.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    QCoreApplication::processEvents();
  }
  // Every game of the catalogue shows its title; none is left with its screen name.
  for (const QString& segment : arcadeGameSegments()) {
    if (hasArcadeGame(segment)) continue;  // its own page, titled by its game
    PlaceholderScreen* page = open(QStringLiteral("/home/games/") + segment);
    ASSERT_NE(page, nullptr);
    // A title equal to the screen's name would mean that the segment has no text of its own.
    EXPECT_NE(page->title(), page->screenName()) << segment.toStdString();
    EXPECT_FALSE(page->title().isEmpty()) << segment.toStdString();
  }
}

TEST_F(RouteTableTest, AnUnknownPlaceBelowHomeGoesHome) {
  // "/home/games" matches, but the rest does not, and a partial match opens nothing. The handler
  // is called and goes to "/home".
  open(QStringLiteral("/home/games/unknown-game"));
  EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
  // Only home is left; the games page was not built on the way.
  EXPECT_EQ(navigator.pages().size(), 1);
}

}  // namespace
