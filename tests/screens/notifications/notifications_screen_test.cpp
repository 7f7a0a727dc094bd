// The notifications screen over the real notification holder and a scripted server: the filters
// and the mark-read action, the narrow and the wide layout, the ordered tap routing, security
// entries expanding in place, swiping to mark read, and the empty, failed and loading states.

#include "screens/notifications/notifications_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/multiplayer/multiplayer_records.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/qr_games_provider.h"
#include "services/api/endpoint_fixture.h"
#include "utils/spawn.h"
#include "widgets/common/chip.h"

namespace {

using namespace endpoint_test;
using namespace std::chrono_literals;
using testing_support::waitUntil;

// Drives the screen with clicks, drags and keys, then checks the visible rows, the PATCH requests
// the server received and the routes asked for. The fixture builds the notification provider and
// the game holder over one API client, and the screen's push and go callbacks only record into
// `navigations`. A test scripts its page with serve() before it calls open(), because open() waits
// until that list has been requested and loaded. Marking and fetching a session finish later than
// the tap that starts them, so tests poll with waitUntil() for an expected result and use settle()
// where nothing may happen.
const QString kList = QStringLiteral("/data/notifications");

// Leaves nRefId and sUrl out of the object when they are not given, so an entry without a
// reference really lacks the key. Title and body come from the id, so id 1 reads "Title 1". Each
// entry has the same dtCreated, so a date cannot tell entries apart and the expected order is that
// of the page.
Json note(qint64 id, const char* type, bool read = false, std::optional<qint64> ref = {},
          const char* url = nullptr) {
  Json n{{"nId", id},
         {"sType", type},
         {"nPersonId", 1},
         {"sTitle", "Title " + std::to_string(id)},
         {"sBody", "Body " + std::to_string(id)},
         {"bRead", read},
         {"dtCreated", "2026-12-01T10:00:00"}};
  if (ref) n["nRefId"] = *ref;
  if (url) n["sUrl"] = url;
  return n;
}

// `extra` stays a std::any so that a test can cast it back to the type the screen handed along.
// The tap table compares only kind and location.
struct Navigation {
  QString kind;  // "push" or "go"
  QString location;
  std::any extra;
};

class NotificationsScreenTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // Answers the PATCH and session requests, for which the tests script no route of their own.
    // The lambda reads `failMarks` and `sessionDelayMs` at each request, so a test may set them
    // after SetUp() has run.
    server.fallback([this](const RecordedRequest& request) {
      if (request.method == "PATCH") {
        if (failMarks) return empty(500);
        return reply(200, Json{{"success", true}});
      }
      // One multiplayer session, "setup" for 70; 404 is not found.
      static const QString sessions = QStringLiteral("/api/v2/game/sessions/");
      if (request.method == "GET" && request.path.startsWith(sessions)) {
        // The rest of the path is the id: "/api/v2/game/sessions/70" gives 70, which is answered
        // with "setup", while 71 is answered with "active". A rest that is not a number would give
        // 0.
        const qint64 id = request.path.mid(sessions.size()).toLongLong();
        if (id == 404) return empty(404);
        ScriptedReply answer =
            reply(200, Json{{"data", {{"nId", id}, {"sStatus", id == 70 ? "setup" : "active"}}}});
        answer.delayMs = sessionDelayMs;
        return answer;
      }
      return empty(404);
    });
    provider = std::make_unique<NotificationProvider>(api.get());
    games = std::make_unique<GameProvider>(api.get(), nullptr);
  }
  // The screen goes first because it was given raw pointers to the provider and the game holder.
  // Those two go before the base teardown because they were given the raw API pointer. A test may
  // already have deleted the screen; the QPointer is null then and the delete does nothing.
  void TearDown() override {
    delete screen.data();
    provider.reset();
    games.reset();
    EndpointTest::TearDown();
  }

  // `unread` is sent as given and not counted from `items`, so a test can let the server's total
  // differ from the page.
  void serve(const Json& items, qint64 unread) {
    server.on("GET", kList,
              reply(200, Json{{"data", {{"notifications", items}, {"unreadCount", unread}}}}));
  }

  // Opens the screen in a window of `size` and waits for its first load.
  NotificationsScreen* open(QSize size = {420, 820}) {
    NotificationsScreen::Services s;
    s.notifications = provider.get();
    s.games = games.get();
    // Built without its services, so a test that reaches a QR game has to set a games loader
    // first.
    s.qrGames = &qrGames;
    s.push = [this](const QString& location, std::any extra) {
      navigations.push_back({QStringLiteral("push"), location, std::move(extra)});
    };
    s.go = [this](const QString& location) {
      navigations.push_back({QStringLiteral("go"), location, {}});
    };
    // Counted before the screen exists, so that a second open() in the same test waits for its own
    // request and is not satisfied by an earlier one.
    const qsizetype loadsBefore = server.requestsTo("GET", kList).size();
    screen = new NotificationsScreen(s);
    screen->resize(size);
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
    // Both conditions are needed: the request is recorded before its answer has been taken in, and
    // isLoading() alone would also be false before the load begins.
    EXPECT_TRUE(waitUntil([&] {
      return server.requestsTo("GET", kList).size() > loadsBefore && !provider->isLoading();
    }));
    return screen;
  }

  NotificationsListView* list() const { return screen->content()->listView(); }
  // Looks the index up anew at each call, so no test works with an index kept from before a change
  // of the rows. The index is invalid when the id is not in the list.
  QModelIndex row(qint64 id) const { return screen->content()->indexOf(id); }
  AppNotification shown(qint64 id) const {
    return row(id).data(NotificationListModel::NotificationRole).value<AppNotification>();
  }
  QString hint(qint64 id) const {
    return row(id).data(NotificationListModel::MarkReadHintRole).toString();
  }
  // Reads the model and not the painted rows, so entries scrolled out of view count too.
  QList<qint64> shownIds() const {
    QList<qint64> ids;
    const QAbstractItemModel* rows = list()->model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      ids << rows->index(r, 0).data(NotificationListModel::IdRole).toLongLong();
    }
    return ids;
  }
  bool emptyFilterShown() const { return list()->emptyLabel()->isVisibleTo(screen); }
  // Counts requests to the entry's own path. The read-all request has another path and does not
  // add to it.
  qsizetype marks(qint64 id) const {
    return server.requestsTo("PATCH", QStringLiteral("/data/notifications/%1").arg(id)).size();
  }
  // A failed ASSERT here leaves only this helper, and the calling test goes on.
  void tap(qint64 id) {
    const QModelIndex index = row(id);
    ASSERT_TRUE(index.isValid()) << id;
    // A row further down a long page lies outside the viewport, where a click would miss it. The
    // rectangle for the click is therefore taken after the scroll and after pending events have
    // run.
    list()->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(row(id)).center());
  }
  // Drags row `id` from near its start edge `dx` pixels along and lets go; answers the offset the
  // row had before the release.
  int drag(qint64 id, int dx) {
    QWidget* viewport = list()->viewport();
    const QPoint start(10, list()->visualRect(row(id)).center().y());
    const QPoint end = start + QPoint(dx, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The move is built by hand so that it carries the held left button: button() is NoButton, as
    // for any move, and buttons() is LeftButton. The whole distance is covered in one step.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), viewport->mapToGlobal(QPointF(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Has to be read before the release, after which the row is back at 0.
    const int offset = list()->swipeOffset();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    return offset;
  }
  QLabel* label(QWidget* in, const char* name) const {
    return in->findChild<QLabel*>(QString::fromLatin1(name));
  }
  // The condition is never true, so the full time passes. That gives an unwanted request or
  // navigation the chance to show up before a test asserts that there was none.
  static void settle(int ms = 60) {
    waitUntil([] { return false; }, ms);
  }

  // Created in SetUp() and not here, since the constructors of both holders take the API pointer
  // of the base fixture.
  std::unique_ptr<NotificationProvider> provider;
  std::unique_ptr<GameProvider> games;
  // Delays the session answers, except the 404, so that a test can act while a fetch is still
  // under way.
  int sessionDelayMs = 0;
  QrGamesProvider qrGames{nullptr, nullptr};
  // Turns null when the screen is deleted, so tests may delete the screen themselves to play the
  // user leaving.
  QPointer<NotificationsScreen> screen;
  std::vector<Navigation> navigations;
  bool failMarks = false;
};

// Five entries: two unread games, a read game, an unread event, a read chat message.
Json mixedPage() {
  // Unread are 1, 2 and 4. No entry belongs to security or other, so those two filters come out
  // empty.
  return Json::array({note(1, "game_move", false, 7), note(2, "qr_completed", false, 21),
                      note(3, "game_over", true, 8), note(4, "event_new", false, 5),
                      note(5, "chat_message", true)});
}

// The action depends on unread entries and not on shown ones: the chat filter shows entry 5, but
// that one is read, so the action is hidden there.
TEST_F(NotificationsScreenTest, FiltersKeepTheirEntriesAndTheActionMarksWhatTheFilterShows) {
  serve(mixedPage(), 3);
  open();
  struct Row {
    NotificationsFilter filter;
    QList<qint64> shown;
    std::optional<QString> action;  // none: the action is hidden
  };
  const Row rows[] = {
      {NotificationsFilter::all, {1, 2, 3, 4, 5}, QStringLiteral("Přečíst vše")},
      {NotificationsFilter::unread, {1, 2, 4}, QStringLiteral("Přečíst: Nepřečtené")},
      {NotificationsFilter::games, {1, 2, 3}, QStringLiteral("Přečíst: Hry")},
      {NotificationsFilter::events, {4}, QStringLiteral("Přečíst: Události")},
      {NotificationsFilter::chat, {5}, std::nullopt},
      {NotificationsFilter::security, {}, std::nullopt},
      {NotificationsFilter::other, {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(notificationsFilterLabel(row.filter).toStdString());
    screen->setFilter(row.filter);
    EXPECT_EQ(shownIds(), row.shown);
    // isVisibleTo() asks whether the widget would show together with the screen, so the result
    // does not depend on the window itself being on display.
    EXPECT_EQ(screen->markReadAction()->isVisibleTo(screen), row.action.has_value());
    if (row.action) {
      EXPECT_EQ(screen->markReadAction()->text(), *row.action);
    }
    // A filter that keeps nothing says so, and the chips stay.
    EXPECT_EQ(emptyFilterShown(), row.shown.isEmpty());
    EXPECT_TRUE(screen->content()->findChild<Chip*>(QStringLiteral("filterChip_all")));
  }
  EXPECT_EQ(list()->emptyLabel()->text(), QStringLiteral("Žádné notifikace pro vybraný filtr"));

  // "Hry": exactly the two unread game entries are marked, then the action disappears.
  screen->setFilter(NotificationsFilter::games);
  screen->markReadAction()->click();
  // Three unread less the two games leaves 1, the event. Entry 3 was read already and entry 4 lies
  // outside the filter, so neither may get a request.
  ASSERT_TRUE(waitUntil([&] { return provider->unreadCount() == 1; }));
  EXPECT_EQ(marks(1), 1);
  EXPECT_EQ(marks(2), 1);
  EXPECT_EQ(marks(3) + marks(4), 0);
  EXPECT_FALSE(screen->markReadAction()->isVisibleTo(screen));

  // "Přečíst vše" on the whole list.
  screen->setFilter(NotificationsFilter::all);
  screen->markReadAction()->click();
  ASSERT_TRUE(waitUntil([&] { return provider->unreadCount() == 0; }));
  // The whole list goes out as a single read-all request and not as one request for each entry.
  EXPECT_EQ(server.requestsTo("PATCH", QStringLiteral("/data/notifications/read-all")).size(), 1);
  EXPECT_FALSE(screen->markReadAction()->isVisibleTo(screen));
}

TEST_F(NotificationsScreenTest, NarrowFormShowsChipsAndWideFormTheOverviewCounts) {
  // The server counts more unread notifications than the first page holds.
  serve(mixedPage(), 9);
  open({420, 820});
  EXPECT_FALSE(screen->content()->isWide());
  QStringList chips;
  // A star marks the checked chip, so one comparison covers the order, the texts and the
  // selection.
  for (Chip* chip : screen->content()->findChildren<Chip*>()) {
    if (chip->isVisibleTo(screen))
      chips << chip->text() + (chip->isChecked() ? QStringLiteral("*") : QString());
  }
  EXPECT_EQ(chips, (QStringList{"Celkem*", "Nepřečtené", "Události", "Chat", "Hry", "Bezpečnost",
                                "Ostatní"}));
  // Choosing a chip picks its filter; choosing the selected one keeps it.
  screen->content()->findChild<Chip*>(QStringLiteral("filterChip_games"))->click();
  EXPECT_EQ(screen->filter(), NotificationsFilter::games);
  screen->content()->findChild<Chip*>(QStringLiteral("filterChip_games"))->click();
  EXPECT_EQ(screen->filter(), NotificationsFilter::games);
  EXPECT_TRUE(screen->content()->findChild<Chip*>(QStringLiteral("filterChip_games"))->isChecked());

  // The same screen is resized and not opened anew, so the change of layout is tested too. The
  // layout may follow the resize later, hence the wait.
  screen->resize(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return screen->content()->isWide(); }));
  QWidget* panel = screen->content()->findChild<QWidget*>(QStringLiteral("overviewPanel"));
  ASSERT_TRUE(panel);
  const auto stat = [&](const char* key) {
    return panel->findChild<QAbstractButton*>(QStringLiteral("overviewStat_") + QLatin1String(key));
  };
  const auto count = [&](const char* key) { return label(stat(key), "count")->text().toInt(); };
  // A stat without a badge child reads as an empty string, so "no badge" can be compared like a
  // text.
  const auto badge = [&](const char* key) -> QString {
    auto* b = stat(key)->findChild<Badge*>(QStringLiteral("badge"));
    return b ? b->text() : QString();
  };
  EXPECT_EQ(count("all"), 5);
  // Shows the server's 9 although only three entries on the page are unread. The other counts come
  // from the loaded page.
  EXPECT_EQ(count("unread"), 9);
  // One event, one chat message and three games, with nothing in the last two, add up to the five
  // entries, so none is counted twice or dropped.
  EXPECT_EQ(count("events") + count("chat") + count("games") + count("security") + count("other"),
            5);
  EXPECT_EQ(count("games"), 3);
  // The badge holds the unread part of the count: of the games 1, 2 and 3, the first two are
  // unread.
  EXPECT_EQ(badge("games"), QStringLiteral("2"));
  EXPECT_EQ(badge("chat"), QString());  // its one entry is read
  EXPECT_EQ(label(panel, "latestTitle")->text(), QStringLiteral("Title 1"));
  // The wide form has no chip at all, not merely a hidden one.
  EXPECT_FALSE(screen->content()->findChild<Chip*>(QStringLiteral("filterChip_all")));

  stat("security")->click();
  EXPECT_EQ(screen->filter(), NotificationsFilter::security);
  EXPECT_TRUE(emptyFilterShown());
  EXPECT_TRUE(screen->content()->findChild<QWidget*>(QStringLiteral("overviewPanel")));
}

// All rows run on one screen, one after another, and each entry has its own id, so its marks can
// be counted apart from the rest.
TEST_F(NotificationsScreenTest, TapsOpenWhatTheNotificationIsAboutInOrder) {
  struct Row {
    const char* label;
    Json notification;
    std::optional<Navigation> expected;  // none: nothing opens
  };
  const auto push = [](const char* location) {
    return std::optional<Navigation>(
        Navigation{QStringLiteral("push"), QString::fromLatin1(location), {}});
  };
  // Some traces: entry 10 has reference 5 and a link to event 42 with a query, and opens 42. Entry
  // 12 has reference 70, whose session is in "setup", so it opens the set-up route although it
  // carries an event link as well. Entry 13 has 71, an active session, and opens the session
  // itself. Entry 14 gets a 404 for its session and opens nothing, but is still marked. Entry 15
  // has no reference, so its link to event 5 decides.
  const std::vector<Row> rows = {
      {"event link wins over the reference",
       note(10, "event_new", false, 5, "/api/event/show/42?x=1"), push("/home/events/42")},
      {"event type without a link opens nothing", note(11, "comment_new", false, 5), std::nullopt},
      {"session in set-up", note(12, "game_move", false, 70, "/event/show/1"),
       push("/home/games/multiplayer/70/setup")},
      {"running session, handed along", note(13, "game_invite", false, 71),
       push("/home/games/multiplayer/71")},
      {"session that cannot be fetched", note(14, "game_over", false, 404), std::nullopt},
      {"game without a reference falls through to its event",
       note(15, "game_chat", false, {}, "/event/show/5"), push("/home/events/5")},
      {"drawing game before its event", note(16, "creative_game_turn", false, 3, "/event/show/3"),
       push("/home/drawing")},
      {"report", note(17, "report_failed"), push("/home/reports")},
      {"proposed sound", note(18, "sound_proposed"), push("/home/sound-library?tab=moderation")},
      {"reviewed sound", note(19, "sound_reviewed"), push("/home/sound-library")},
      {"wish", note(20, "wish_new"), push("/home/wish-box")},
      {"completed QR game after the reload", note(21, "qr_completed", false, 33),
       push("/home/games/qr/33")},
      {"QR game without its id", note(22, "qr_completed"), std::nullopt},
      {"app update goes home", note(23, "app_update"),
       Navigation{QStringLiteral("go"), QStringLiteral("/home"), {}}},
      {"information only, even with an event link",
       note(24, "login_approval", false, {}, "/event/show/4"), std::nullopt},
      {"chat message with its event", note(25, "chat_message", false, {}, "/event/show/77"),
       push("/home/events/77")},
      {"unlisted type with an event", note(26, "brand_new", false, {}, "/event/show/8"),
       push("/home/events/8")},
      {"read entry opens without marking", note(27, "event_new", true, {}, "/event/show/9"),
       push("/home/events/9")},
  };
  Json page = Json::array();
  for (const Row& row : rows) page.push_back(row.notification);
  serve(page, 0);
  int qrReloads = 0;
  // Stands in for the fetch of the QR games. It returns game 33, the reference of entry 21, so
  // that entry can open once the reload is done, and it counts its runs.
  qrGames.setGamesLoader([&qrReloads]() -> QCoro::Task<QList<QrGame>> {
    ++qrReloads;
    co_return QList<QrGame>{QrGame{33, QStringLiteral("Les")}};
  });
  open();

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const qint64 id = row.notification["nId"].get<qint64>();
    const bool unread = !row.notification["bRead"].get<bool>();
    // Cleared for each row, so that the size check below sees only what this tap caused.
    navigations.clear();
    tap(id);
    if (unread) {
      EXPECT_TRUE(waitUntil([&] { return marks(id) == 1; }));
    }
    // An expected route is waited for. Where none is expected there is no event to wait for, so a
    // fixed time has to pass instead.
    if (row.expected) {
      ASSERT_TRUE(waitUntil([&] { return !navigations.empty(); }));
    } else {
      settle();
    }
    // Checked again after the wait, since an entry marked twice would have passed the first check.
    // A read entry must have sent nothing.
    EXPECT_EQ(marks(id), unread ? 1 : 0);
    if (!row.expected) {
      EXPECT_TRUE(navigations.empty()) << navigations.front().location.toStdString();
      continue;
    }
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].kind, row.expected->kind);
    EXPECT_EQ(navigations[0].location, row.expected->location);
  }
  // Only entry 21 reloads the QR games; entry 22 has the same type but no id to look for.
  EXPECT_EQ(qrReloads, 1);
  EXPECT_EQ(games->sessions().size(), 2);  // the two fetched sessions are held

  // The running session travels with its route.
  navigations.clear();
  tap(13);
  ASSERT_TRUE(waitUntil([&] { return !navigations.empty(); }));
  // The pointer form of any_cast gives null for an empty or different content instead of throwing,
  // so the assertion below can report it.
  const auto* session = std::any_cast<GameSession>(&navigations[0].extra);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->nId, 71);
  EXPECT_EQ(session->sStatus, QStringLiteral("active"));
}

TEST_F(NotificationsScreenTest, ClosedScreenOpensNothingWhenTheSessionArrives) {
  serve(Json::array({note(1, "game_move", false, 70)}), 1);
  // Keeps the session answer on its way long enough for the screen to be deleted right after the
  // tap.
  sessionDelayMs = 80;
  open();
  tap(1);
  delete screen.data();
  // The game holder outlives the screen and still receives the session. Once it holds the session,
  // the answer has arrived, and settle() leaves time for a late push.
  ASSERT_TRUE(waitUntil([&] { return games->sessions().size() == 1; }));
  settle();
  EXPECT_TRUE(navigations.empty());
}

// A security entry needs two taps to be marked, the first to expand it and the second to collapse
// it, while a swipe marks it at once.
TEST_F(NotificationsScreenTest, SecurityEntriesExpandInPlaceAndSwipesMarkRead) {
  serve(
      Json::array({note(1, "security_new_device"), note(2, "event_new", false, 5, "/event/show/5"),
                   note(3, "event_new", true), note(4, "security_brute_force")}),
      3);
  open();
  // The rows change in place from here on: no new set of rows.
  int resets = 0;
  // Counts model resets, which would make the view drop its selection and its row state. The final
  // check expects 0, so marking and expanding have to update single rows.
  QObject::connect(list()->model(), &QAbstractItemModel::modelReset, screen,
                   [&resets] { ++resets; });
  // First tap expands without marking, and the row grows by its hint; second collapses and marks.
  const int collapsedHeight = list()->visualRect(row(1)).height();
  tap(1);
  EXPECT_TRUE(screen->expandedIds().contains(1));
  EXPECT_TRUE(row(1).data(NotificationListModel::ExpandedRole).toBool());
  EXPECT_EQ(hint(1), QStringLiteral("Klepnutím označit za přečtenou"));
  EXPECT_GT(list()->visualRect(row(1)).height(), collapsedHeight);
  settle();
  EXPECT_EQ(marks(1), 0);
  tap(1);
  EXPECT_FALSE(screen->expandedIds().contains(1));
  // The request reaches the server before the provider takes in its answer, so the wait covers
  // both. The three unread entries 1, 2 and 4 become two.
  ASSERT_TRUE(waitUntil([&] { return marks(1) == 1 && provider->unreadCount() == 2; }));
  EXPECT_TRUE(shown(1).bRead);
  EXPECT_EQ(list()->visualRect(row(1)).height(), collapsedHeight);
  EXPECT_TRUE(navigations.empty());

  // Swiping an expanded security entry marks it and collapses it.
  tap(4);
  ASSERT_TRUE(screen->expandedIds().contains(4));
  list()->swipe(row(4));
  // Waits for the collapse, not for the request, because a swiped entry collapses only after the
  // mark has been tried. The request can then be checked without another wait.
  ASSERT_TRUE(waitUntil([&] { return !screen->expandedIds().contains(4); }));
  EXPECT_EQ(marks(4), 1);
  EXPECT_EQ(provider->unreadCount(), 1);

  // An unread entry swiped with the mouse stays in the list, now read, and opens nothing.
  EXPECT_GT(drag(2, int(list()->viewport()->width() * 0.7)), 0);
  // The release puts the row back in place, whether or not the swipe counted.
  EXPECT_EQ(list()->swipeOffset(), 0);
  ASSERT_TRUE(waitUntil([&] { return provider->unreadCount() == 0; }));
  EXPECT_EQ(marks(2), 1);
  ASSERT_TRUE(row(2).isValid());
  EXPECT_TRUE(shown(2).bRead);
  EXPECT_EQ(shownIds(), (QList<qint64>{1, 2, 3, 4}));
  // Entry 2 links to event 5, so a drag wrongly taken for a tap would show up here.
  EXPECT_TRUE(navigations.empty());

  // A read entry does not move and marks nothing.
  list()->swipe(row(3));
  // Tries both ways, the direct call above and a real drag of 200 pixels, and the row must not
  // leave its place.
  EXPECT_EQ(drag(3, 200), 0);
  settle();
  EXPECT_EQ(marks(3), 0);
  EXPECT_TRUE(navigations.empty());
  EXPECT_EQ(resets, 0);
}

TEST_F(NotificationsScreenTest, FailedMarkLeavesTheEntryUnread) {
  serve(Json::array({note(1, "event_new"), note(2, "security_new_device")}), 2);
  failMarks = true;
  open();
  list()->swipe(row(1));
  ASSERT_TRUE(waitUntil([&] { return marks(1) == 1; }));
  // The wait above ends when the request is recorded. The failed answer still has to come back
  // before the entry can be said to have stayed unread.
  settle();
  EXPECT_FALSE(shown(1).bRead);
  EXPECT_EQ(provider->unreadCount(), 2);
  // A swiped security entry collapses once the mark has been tried, and stays unread.
  tap(2);
  ASSERT_TRUE(screen->expandedIds().contains(2));
  list()->swipe(row(2));
  ASSERT_TRUE(waitUntil([&] { return marks(2) == 1 && !screen->expandedIds().contains(2); }));
  EXPECT_FALSE(shown(2).bRead);
  // The hint belongs to an expanded entry, so it is gone after the collapse even though the entry
  // is still unread.
  EXPECT_TRUE(hint(2).isEmpty());
}

TEST_F(NotificationsScreenTest, KeyboardOpensTheCurrentRowAndAPullReloads) {
  serve(Json::array({note(1, "security_new_device"), note(2, "wish_new")}), 2);
  open();
  list()->setFocus();
  list()->setCurrentIndex(row(2));
  QTest::keyClick(list(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !navigations.empty(); }));
  EXPECT_EQ(navigations[0].location, QStringLiteral("/home/wish-box"));
  list()->setCurrentIndex(row(1));
  QTest::keyClick(list(), Qt::Key_Space);
  // Checked without a wait, since expanding needs no answer from the server.
  EXPECT_TRUE(screen->expandedIds().contains(1));

  const qsizetype loads = server.requestsTo("GET", kList).size();
  // refresh() is a coroutine that is started here and left to run, so the test polls for its end.
  // Exactly one further list request may come from it.
  spawn(screen->content()->pullToRefresh()->refresh(), QStringLiteral("test.pull"));
  ASSERT_TRUE(waitUntil([&] {
    return server.requestsTo("GET", kList).size() == loads + 1 &&
           !screen->content()->pullToRefresh()->isRefreshing();
  }));
  EXPECT_EQ(shownIds(), (QList<qint64>{1, 2}));
}

TEST_F(NotificationsScreenTest, EmptyFailedAndLoadingStates) {
  struct Row {
    const char* label;
    ScriptedReply reply;
  };
  const Row rows[] = {
      {"empty list",
       reply(200, Json{{"data", {{"notifications", Json::array()}, {"unreadCount", 0}}}})},
      {"server failure", empty(500)},
      {"not JSON", ScriptedReply::text(200, "<html>")},
  };
  // The failure and the unreadable answer look the same to the user as an empty list. The provider
  // is shared by the rounds, and none of these answers brings it an entry.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    server.on("GET", kList, row.reply);
    open();
    EXPECT_EQ(screen->bodyState(), QStringLiteral("empty"));
    EXPECT_EQ(label(screen, "emptyText")->text(), QStringLiteral("Žádné notifikace"));
    EXPECT_FALSE(screen->markReadAction()->isVisibleTo(screen));
    delete screen.data();
  }

  // While the first load runs the progress shows; then the list.
  bool release = false;
  ScriptedReply held = reply(
      200,
      Json{{"data", {{"notifications", Json::array({note(1, "event_new")})}, {"unreadCount", 1}}}});
  // Holds the answer back until `release` turns true, so the loading state lasts as long as the
  // test needs and does not hang on timing.
  held.readyWhen = [&release] { return release; };
  server.on("GET", kList, held);
  // open() cannot be used here because it waits for the load to end. Only the notifications are
  // set, as nothing is tapped.
  NotificationsScreen::Services s;
  s.notifications = provider.get();
  screen = new NotificationsScreen(s);
  screen->show();
  ASSERT_TRUE(waitUntil([&] { return provider->isLoading(); }));
  EXPECT_EQ(screen->bodyState(), QStringLiteral("loading"));
  release = true;
  ASSERT_TRUE(waitUntil([&] { return screen->bodyState() == QStringLiteral("content"); }));
  EXPECT_EQ(shownIds(), QList<qint64>{1});
}

TEST(NotificationsFilterLabel, BothLanguages) {
  const std::pair<NotificationsFilter, std::pair<const char*, const char*>> rows[] = {
      {NotificationsFilter::all, {"Celkem", "Total"}},
      {NotificationsFilter::unread, {"Nepřečtené", "Unread"}},
      {NotificationsFilter::events, {"Události", "Events"}},
      {NotificationsFilter::chat, {"Chat", "Chat"}},
      {NotificationsFilter::games, {"Hry", "Games"}},
      {NotificationsFilter::security, {"Bezpečnost", "Security"}},
      {NotificationsFilter::other, {"Ostatní", "Other"}},
  };
  for (const auto& [filter, texts] : rows) {
    // Set anew for each row, because the row before it left the locale on English.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EXPECT_EQ(notificationsFilterLabel(filter), QString::fromUtf8(texts.first));
    AppLocalizations::setLocale(QStringLiteral("en"));
    EXPECT_EQ(notificationsFilterLabel(filter), QString::fromUtf8(texts.second));
  }
  // The locale is shared by the whole process, and the other tests expect Czech texts.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

}  // namespace
