// Links opened from outside: every link form and the route it opens, codes that cannot change the
// route, the timing of the launch link and of later links, and the sign-in request payload.

#include <gtest/gtest.h>

#include <QTest>

#include "app/router_routes.h"
#include "navigation/deep_link_controller.h"
#include "navigation/deep_link_handler.h"
#include "navigation/router.h"
#include "platform/app_links/incoming_link_source.h"
#include "services/auth/login_request_payload.h"
#include "services/notifications/push_notification_service.h"

namespace {

// Web links are accepted for these hosts alone, and compared with them by https links only: the
// table below expects nothing for elsewhere.example or for plain http.
const QStringList kHosts = {QStringLiteral("server.orvik.example"),
                            QStringLiteral("www.orvik.example")};

// Runs both steps a link goes through, parsing and then building the route. Nothing comes back
// when the parser refuses the link, so a refused link and its missing route look the same to the
// table.
std::optional<QString> routeOf(const QString& link) {
  const auto target = parseDeepLinkTarget(QUrl(link), kHosts);
  if (!target) return std::nullopt;
  return deepLinkRoute(*target);
}

TEST(DeepLinkTest, EveryLinkFormMapsToItsRoute) {
  struct Case {
    const char* link;
    std::optional<QString> route;
  };
  const Case cases[] = {
      {"orvik://qr/ABC123", QStringLiteral("/home/qr-scan/ABC123")},
      {"orvik://qr", std::nullopt},
      {"orvik://qr/", std::nullopt},
      {"orvik://location/shelf/7", QStringLiteral("/home/barcode?code=7")},
      {"orvik://equipment", QStringLiteral("/home/barcode")},
      {"orvik://equipment/E-1", QStringLiteral("/home/barcode?code=E-1")},
      {"orvik://other/x", std::nullopt},
      {"https://server.orvik.example/event/show/15", QStringLiteral("/home/events/15")},
      {"https://www.orvik.example/qr/XYZ", QStringLiteral("/home/qr-scan/XYZ")},
      {"https://www.orvik.example/equipment/scan/B7", QStringLiteral("/home/barcode?code=B7")},
      {"https://server.orvik.example/event/show/abc", std::nullopt},
      {"https://server.orvik.example/event/show/15/", std::nullopt},
      {"https://server.orvik.example/qr/", std::nullopt},
      {"https://elsewhere.example/qr/XYZ", std::nullopt},
      {"http://server.orvik.example/qr/XYZ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routeOf(QString::fromLatin1(c.link)), c.route) << c.link;
  }
}

TEST(DeepLinkTest, WebTargetsKeepTheirHostAndSchemeTargetsHaveNone) {
  const auto web =
      parseDeepLinkTarget(QUrl(QStringLiteral("https://www.orvik.example/qr/XYZ")), kHosts);
  ASSERT_TRUE(web);
  // The host stays with a web target so that a link for another server can be told apart; a scheme
  // target names no server and gives nothing here.
  EXPECT_EQ(deepLinkHost(*web), QStringLiteral("www.orvik.example"));
  const auto scheme = parseDeepLinkTarget(QUrl(QStringLiteral("orvik://qr/XYZ")), kHosts);
  ASSERT_TRUE(scheme);
  EXPECT_EQ(deepLinkHost(*scheme), std::nullopt);
}

// A code that carries "/", "?", "&" or "#" stays one code: the route keeps its shape and the
// screen receives the code as it was sent.
TEST(DeepLinkTest, CodesCannotChangeTheRoute) {
  for (const QString& code :
       {QStringLiteral("A/../../settings"), QStringLiteral("A?tab=moderation"),
        QStringLiteral("A&code=B"), QStringLiteral("A#frag")}) {
    // The code has to be percent-encoded as one segment. Left raw, the "/" in "A/../../settings"
    // would split it into several segments and the "?" in "A?tab=moderation" would start a query,
    // so the router would no longer see the code whole.
    const QString qrRoute = deepLinkRoute(QrDeepLinkTarget{code, std::nullopt});
    RouteState seen;
    AppNavigator navigator;
    // A small router with the two real route shapes, one taking the code from the path and one
    // from the query. Both builders copy their state into seen, which must therefore outlive the
    // router; it is declared before it and made anew for each code.
    AppRouter router(&navigator,
                     {AppRoute{QStringLiteral("/home"),
                               [](const RouteState&) { return new QWidget; },
                               {AppRoute{QStringLiteral("qr-scan/:code"),
                                         [&seen](const RouteState& s) {
                                           seen = s;
                                           return new QWidget;
                                         }},
                                AppRoute{QStringLiteral("barcode"),
                                         [&seen](const RouteState& s) {
                                           seen = s;
                                           return new QWidget;
                                         }}}}},
                     {}, {}, {});
    router.go(qrRoute);
    EXPECT_EQ(seen.param(QStringLiteral("code")), code) << qrRoute.toStdString();
    router.go(deepLinkRoute(EquipmentDeepLinkTarget{code, std::nullopt}));
    EXPECT_EQ(seen.queryParam(QStringLiteral("code")), code);
    // A single query item shows that "A&code=B" did not add a second code parameter of its own.
    EXPECT_EQ(seen.query.queryItems().size(), 1);
  }
  // An encoded "/" in a link is part of the code, not a new segment.
  EXPECT_EQ(routeOf(QStringLiteral("orvik://qr/A%2FB")), QStringLiteral("/home/qr-scan/A%2FB"));
}

// A link kept across a server change opens only on the server it named (the host alone, in any
// case); taken or refused, it is gone, so it never opens on a server it did not name later.
TEST(DeepLinkTest, AKeptLinkOpensOnlyOnTheServerItNamed) {
  struct Row {
    const char* name;
    std::optional<QString> named;
    QString current;
    bool opens;
  };
  // The named host must equal the current one apart from case, so neither a parent domain nor a
  // subdomain matches. An empty current server refuses a link that names one, while a link that
  // names none opens anywhere.
  const Row rows[] = {
      {"named no server", std::nullopt, QStringLiteral("jiny.orvik.example"), true},
      {"the same server", QStringLiteral("tabor.orvik.example"),
       QStringLiteral("tabor.orvik.example"), true},
      {"the same server in other case", QStringLiteral("Tabor.Orvik.EXAMPLE"),
       QStringLiteral("tabor.orvik.example"), true},
      {"another server", QStringLiteral("tabor.orvik.example"),
       QStringLiteral("jiny.orvik.example"), false},
      {"a server under the named one", QStringLiteral("orvik.example"),
       QStringLiteral("tabor.orvik.example"), false},
      {"a server the named one lies under", QStringLiteral("tabor.orvik.example"),
       QStringLiteral("orvik.example"), false},
      {"no server yet", QStringLiteral("tabor.orvik.example"), QString(), false},
  };
  const QString route = QStringLiteral("/home/qr/join/K7");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rememberDeepLink(route, row.named);
    EXPECT_EQ(takePendingDeepLink(row.current),
              row.opens ? std::optional<QString>(route) : std::nullopt);
    // The second take offers the very server the link named, which would be accepted if the link
    // were still kept. For "another server", the first take with jiny is refused and this one with
    // tabor still finds nothing, so a refusal clears the link as well.
    EXPECT_EQ(takePendingDeepLink(row.named.value_or(row.current)), std::nullopt);
  }
}

TEST(DeepLinkTest, TheLaunchLinkWaitsLongerThanLaterLinksAndLaterLinksKeepTheirOrder) {
  IncomingLinkSource source;
  source.setInitialLink(QUrl(QStringLiteral("orvik://qr/launch")));
  QStringList handled;
  // The launch link waits 400 ms and later links 40 ms, far enough apart for the order of handling
  // to be told.
  DeepLinkController controller(&source,
                                {std::chrono::milliseconds(400), std::chrono::milliseconds(40)},
                                [&handled](const QUrl& link) { handled << link.toString(); });
  QCoro::Task<void> started = controller.start();
  (void)started;
  source.deliver(QUrl(QStringLiteral("orvik://qr/first")));
  source.deliver(QUrl(QStringLiteral("orvik://qr/second")));
  // Ten milliseconds is well below the shorter delay, so an entry here would mean a link was
  // handled without waiting.
  QTest::qWait(10);
  EXPECT_TRUE(handled.isEmpty());  // nothing is handled at once
  QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 3, 10000);
  // Both delivered links come due after about 40 ms, in the order they arrived, and the launch
  // link follows at about 400 ms although it was set first.
  EXPECT_EQ(handled, (QStringList{"orvik://qr/first", "orvik://qr/second", "orvik://qr/launch"}));
  // A second start handles the launch link again but does not subscribe twice.
  QCoro::Task<void> again = controller.start();
  (void)again;
  source.deliver(QUrl(QStringLiteral("orvik://qr/third")));
  // Five is the three links handled so far, the launch link once more and the third link.
  QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 5, 10000);
  // The size alone would not prove a single subscription: a doubled third link could reach five
  // before the launch link comes due. Counting that link settles it.
  EXPECT_EQ(handled.count(QStringLiteral("orvik://qr/third")), 1);
}

TEST(DeepLinkTest, LaunchLinkIsTheFirstLinkArgument) {
  // The program name and the option "--x" are passed over until an argument is a link; a file path
  // is not taken for one.
  EXPECT_EQ(IncomingLinkSource::linkFromArguments({"orvik", "--x", "orvik://qr/A"}),
            QUrl(QStringLiteral("orvik://qr/A")));
  EXPECT_EQ(IncomingLinkSource::linkFromArguments({"orvik", "/tmp/file"}), std::nullopt);
}

TEST(LoginRequestPayloadTest, RoundTripsAndReadsOptionsInAnyListForm) {
  EXPECT_EQ(buildLoginRequestPayload(QStringLiteral("c1"), {12, 47, 83}),
            QStringLiteral("login:c1|12,47,83"));
  // The numbers follow the last "|", so a challenge may contain that character itself: "a|b|7,18"
  // gives the challenge "a|b" and the numbers 7 and 18. An empty challenge is refused.
  const auto parsed = parseLoginRequestPayload(QStringLiteral("login:a|b|7,18"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->challenge, QStringLiteral("a|b"));
  EXPECT_EQ(parsed->numbers, (QList<int>{7, 18}));
  EXPECT_EQ(parseLoginRequestPayload(QStringLiteral("login:|7,18")), std::nullopt);
  EXPECT_EQ(loginOptionsFromText(QStringLiteral("[7, 18,42]")), (QList<int>{7, 18, 42}));
  // A number too large for an int is dropped by itself, and the 5 after it is still read.
  EXPECT_EQ(loginOptionsFromText(QStringLiteral("99999999999999999999, 5")), (QList<int>{5}));
  EXPECT_TRUE(loginOptionsFromText(QString()).isEmpty());
}

TEST(PushMessageTest, MessagesBecomeNotificationsWithTheirPayloads) {
  // Message values are all text, ids included. The payload joins a kind and the id with a colon,
  // here "game:5", while the title takes the game's label and the body its move.
  const auto move = systemNotificationForMessage({{"sType", "game_move"},
                                                  {"nSessionId", "5"},
                                                  {"sGameType", "dama_czech"},
                                                  {"sMove", "c3-d4"}});
  ASSERT_TRUE(move);
  EXPECT_EQ(move->title, QStringLiteral("Jsi na tahu! — Česká dáma"));
  EXPECT_EQ(move->body, QStringLiteral("Soupeř táhl: c3-d4"));
  EXPECT_EQ(move->payload, QStringLiteral("game:5"));
  const auto chat = systemNotificationForMessage({{"sType", "chat_message"}, {"sRoom", "r1"}});
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->payload, QStringLiteral("chat:r1"));
  const auto drawing =
      systemNotificationForMessage({{"sType", "creative_game_turn"}, {"nRefId", "9"}});
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->payload, QStringLiteral("creative-game:9"));
  // A drawing-game id that is not a number gives no notification at all, rather than one whose
  // payload leads nowhere. The same holds below for a chat message without its room and a sign-in
  // request carrying only its options.
  EXPECT_EQ(systemNotificationForMessage({{"sType", "creative_game_turn"}, {"nRefId", "nine"}}),
            std::nullopt);
  EXPECT_EQ(systemNotificationForMessage({{"sType", "chat_message"}}), std::nullopt);
  EXPECT_EQ(systemNotificationForMessage({{"sType", "login_request"}, {"options", "7"}}),
            std::nullopt);
  // The label of "go" is the word itself, and it goes into the title unchanged.
  EXPECT_EQ(gameNotificationTitle(QStringLiteral("game_over"), gameLabel(QStringLiteral("go"))),
            QStringLiteral("Hra skončila — go"));
}

}  // namespace
