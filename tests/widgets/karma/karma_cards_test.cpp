// The karma views over a karma holder fed by a scripted server: the person karma card (its loads,
// legend, handed-out section, history), the dashboard's karma cards and their loads, and the
// leaderboard rows' texts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "platform/preferences/fake_preference_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"
#include "support/wait_until.h"
#include "widgets/common/formatted_points.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_karma_cards.h"
#include "widgets/dashboard/dashboard_karma_refresh.h"
#include "widgets/dashboard/dashboard_legible.h"
#include "widgets/karma/karma_leaderboard_content.h"
#include "widgets/karma/karma_views.h"
#include "widgets/person/person_karma_card.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitFor;
using testing_support::waitUntil;

// The cards under test sit in one window over a real KarmaProvider, whose requests the scripted
// server answers for person 12. A test scripts the routes first, then either shows a card and lets
// it load by itself or runs the provider's fetches, and finally reads back what the card shows.
// The answers must be scripted before the card is shown, because showing it sends the requests.
// The provider's cache links the two sides: cards redraw from it, and tests wait on it to know
// that an answer has been taken in.
class KarmaCardsTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // The base SetUp must have run by now: the provider is given the raw pointer of the api client
    // made there.
    karma = std::make_unique<KarmaProvider>(api.get());
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
  }
  // Torn down from the users to the used: the cards hold a raw pointer to the provider, and the
  // provider one to the api client. Widgets that were only marked for deletion are flushed while
  // the provider still exists.
  void TearDown() override {
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    karma.reset();
    // The locale is set through a static call and so outlives a test, while the texts expected
    // here are Czech.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EndpointTest::TearDown();
  }

  // Tests that script the same route twice rely on the later answer replacing the earlier one.
  void serveDetail(double value, const char* label = "Slušňák") {
    server.on("GET", QStringLiteral("/api/v2/karma/12"),
              reply(200, {{"data", {{"fKarma", value}, {"status", {{"label", label}}}}}}));
  }
  // Point i has karma 10.5 * i, so two points are 0 and 10.5. Starting from Json::array() makes
  // zero points an empty list rather than a null.
  void serveHistory(int points) {
    Json list = Json::array();
    for (int i = 0; i < points; ++i) list.push_back({{"karma", 10.5 * i}});
    server.on("GET", QStringLiteral("/api/v2/karma/history/12"),
              reply(200, {{"data", {{"history", list}}}}));
  }
  // With amounts alone the card composes its own sentence; a text passed here is expected to take
  // that sentence's place.
  void serveGiven(double reward, double punishment, const char* emoji = "", const char* text = "") {
    server.on("GET", QStringLiteral("/api/v2/karma/given/12"),
              reply(200, {{"data",
                           {{"fReward", reward},
                            {"fPunishment", punishment},
                            {"sEmoji", emoji},
                            {"sText", text}}}}));
  }
  // Shows a card in the window and waits for its three loads.
  PersonKarmaCard* showCard() {
    // The window owns the card, so the returned pointer holds until TearDown resets the window.
    auto* card = new PersonKarmaCard(karma.get(), 12, 2025, window.get());
    window->show();
    // A request that has arrived is not yet answered, hence the second wait for the cached detail.
    // History and handed-out amounts may still be under way on return, so tests that need them
    // wait for them on their own. ASSERT_TRUE cannot be used here, since the method returns a
    // value.
    EXPECT_TRUE(waitFor([&] { return server.requests().size() >= 3; }));
    EXPECT_TRUE(waitFor([&] { return karma->getCachedDetail(12, 2025).has_value(); }));
    QApplication::processEvents();
    return card;
  }

  // Declared before the window, so even plain member destruction, which runs in reverse order,
  // would drop the cards first.
  std::unique_ptr<KarmaProvider> karma;
  std::unique_ptr<QWidget> window;
};

TEST_F(KarmaCardsTest, PersonCardLoadsItsThreePartsOnceAfterItsFirstFrame) {
  serveDetail(50);
  serveHistory(2);
  serveGiven(0, 0);
  auto* card = new PersonKarmaCard(karma.get(), 12, 2025, window.get());
  // Gives a load started by the constructor its chance to run, so that the empty request list
  // below means something.
  QApplication::processEvents();
  EXPECT_TRUE(server.requests().isEmpty());  // not shown yet
  window->show();
  ASSERT_TRUE(waitFor([&] { return server.requests().size() == 3; }));
  QStringList targets;
  for (const auto& request : server.requests()) targets << request.target;
  // The three go out together on their own connections, so they may arrive in any order.
  targets.sort();
  EXPECT_EQ(targets,
            (QStringList{"/api/v2/karma/12?nYear=2025", "/api/v2/karma/given/12?nYear=2025",
                         "/api/v2/karma/history/12?nYear=2025"}));
  // Neither a second first-show nor a change of year may load again: the count has to stay at the
  // three requests already made.
  card->hide();
  card->show();
  card->setYear(2024);
  QApplication::processEvents();
  EXPECT_EQ(server.requests().size(), 3);
  // A year never loaded: the no-data text, nothing is fetched.
  EXPECT_EQ(card->noDataText(), QStringLiteral("Karma data nejsou k dispozici"));
}

TEST_F(KarmaCardsTest, PersonCardShowsValueLegendAndHistoryButton) {
  serveDetail(120);
  serveHistory(2);
  serveGiven(0, 0);
  PersonKarmaCard* card = showCard();
  // The value is shown with one decimal even when whole: 120 gives 120.0.
  EXPECT_EQ(card->valueText(), QStringLiteral("120.0"));
  // The history answers on its own: the button comes with it.
  ASSERT_TRUE(waitFor([&] { return card->historyButton() != nullptr; }));
  EXPECT_EQ(card->historyButton()->text(), QStringLiteral("Průběh karmy →"));
  EXPECT_TRUE(card->givenChipTexts().isEmpty());  // both amounts 0 hide the section

  card->showLegend();
  ModalOverlay* legend = ModalOverlay::topmost(window.get());
  ASSERT_NE(legend, nullptr);
  // The legend marks the row of the current status by this object name, so exactly one widget may
  // carry it.
  const QList<QWidget*> current =
      legend->findChildren<QWidget*>(QStringLiteral("karmaLegendCurrent"));
  ASSERT_EQ(current.size(), 1);
  const QList<QLabel*> labels = current.first()->findChildren<QLabel*>();
  QStringList texts;
  for (const QLabel* label : labels) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Slušňák")));
  EXPECT_TRUE(
      current.first()->styleSheet().contains(QStringLiteral("#4caf50"), Qt::CaseInsensitive));
  legend->finish(std::nullopt);
}

// The legend row is chosen by the exact status label, not worked out from the value: a karma of 50
// on its own marks nothing.
TEST_F(KarmaCardsTest, ALabelTheLegendDoesNotHoldMarksNoRow) {
  serveDetail(50, "slušňák");  // another case is another label
  serveHistory(1);
  serveGiven(0, 0);
  PersonKarmaCard* card = showCard();
  EXPECT_EQ(card->historyButton(), nullptr);  // one point: no course to show
  card->showLegend();
  ModalOverlay* legend = ModalOverlay::topmost(window.get());
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->findChildren<QWidget*>(QStringLiteral("karmaLegendCurrent")).isEmpty());
  legend->finish(std::nullopt);
}

TEST_F(KarmaCardsTest, HandedOutSectionBuildsItsSentenceAndChips) {
  serveDetail(10);
  serveHistory(0);
  serveGiven(3, 2.5);
  PersonKarmaCard* card = showCard();
  // showCard waits for the detail only; the sentence and chips need the handed-out amounts in the
  // cache as well.
  ASSERT_TRUE(waitFor([&] { return karma->getCachedGiven(12, 2025).has_value(); }));
  QApplication::processEvents();
  EXPECT_EQ(card->givenSentenceText(), QStringLiteral("Rozdal 3.0 b. odměn a 2.5 b. trestů."));
  // The chip's minus is the typographic sign (U+2212), unlike the plain hyphen in the dashboard
  // summary, so the two texts cannot share one expected string.
  EXPECT_EQ(card->givenChipTexts(),
            (QStringList{QStringLiteral("🌟 +3.0"), QStringLiteral("💀 −2.5")}));

  // One amount above zero is enough to keep the section, and then the zero one gets its chip too,
  // as +0.0. Only two zeros hide it.
  serveGiven(0, 2.5, "🦊", "Vlastní věta");
  // The fetch goes through the provider, not the card, so this also checks that a card already
  // shown follows the provider's new data.
  runTask(karma->fetchGiven(12, 2025));
  QApplication::processEvents();
  EXPECT_EQ(card->givenSentenceText(), QStringLiteral("Vlastní věta"));
  EXPECT_EQ(card->givenChipTexts(),
            (QStringList{QStringLiteral("🌟 +0.0"), QStringLiteral("💀 −2.5")}));
}

TEST_F(KarmaCardsTest, TitlesWithoutDescriptionAreDisabledChips) {
  server.on("GET", QStringLiteral("/api/v2/karma/12"),
            reply(200, {{"data",
                         {{"fKarma", 1},
                          {"profile",
                           {{"selfTitle", {{"emoji", "🪞"}, {"title", "Já"}}},
                            {"karmaTitle",
                             {{"emoji", "⭐"}, {"title", "Hvězda"}, {"description", "Proč"}}}}}}}}));
  serveHistory(0);
  serveGiven(0, 0);
  PersonKarmaCard* card = showCard();
  // The karma title comes first and the self title second; the second has no description to open,
  // so its chip is disabled.
  ASSERT_EQ(card->titleChips().size(), 2);
  EXPECT_EQ(card->titleChips().at(0)->text(), QStringLiteral("⭐ Hvězda"));
  EXPECT_TRUE(card->titleChips().at(0)->isEnabled());
  EXPECT_FALSE(card->titleChips().at(1)->isEnabled());

  // Chips that do not fit side by side wrap to a second row instead of widening the card.
  const int both =
      card->titleChips().at(0)->sizeHint().width() + card->titleChips().at(1)->sizeHint().width();
  // The bare sum of both hints leaves no pixel for a gap or a margin, so the second chip has to
  // move down a row.
  window->resize(both, 400);
  card->resize(both, 400);
  // The relayout is posted; a loaded machine may need more than one turn of the event loop.
  EXPECT_TRUE(waitUntil(
      [&] { return card->titleChips().at(1)->y() > card->titleChips().at(0)->y(); }, 2000));
  EXPECT_LE(card->width(), both);
}

TEST_F(KarmaCardsTest, TheHistoryChartHasIntegerLeftLabelsAndNoVerticalGrid) {
  KarmaHistory history;
  // The values are picked to tell truncation from rounding: 25.9 must give 25, not 26, and -3.2
  // must give -3, where rounding down would give -4.
  history.history = {{10.7}, {-3.2}, {25.9}};
  // The second argument is the current karma, which decides the line's colour; the last one
  // switches the left labels, and the final check passes false to see them gone.
  KarmaLineChart chart(history, 25.9, true);
  chart.resize(400, 200);
  QImage image(chart.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  chart.render(&image);  // offscreen, must not need a screen
  const QStringList labels = chart.leftAxisLabels();
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& label : labels) {
    bool isInt = false;
    // The conversion clears isInt for a text such as 10.5, so a label with decimals fails here.
    label.toLongLong(&isInt);
    EXPECT_TRUE(isInt) << label.toStdString();
  }
  EXPECT_EQ(labels.first(), QStringLiteral("-3"));
  EXPECT_EQ(labels.last(), QStringLiteral("25"));
  EXPECT_FALSE(chart.hasVerticalGrid());
  EXPECT_EQ(chart.lineColor(), QColor(0xFF, 0x98, 0x00));  // the current karma's colour
  EXPECT_TRUE(KarmaLineChart(history, 25.9, false).leftAxisLabels().isEmpty());
}

TEST_F(KarmaCardsTest, DashboardLoadsTheUsersKarmaOnlyForANumericUserId) {
  struct Case {
    std::optional<QString> userId;
    QStringList calls;
  };
  // The lists are compared in order, so detail and history must be asked before the dashboard. "0"
  // does parse as a number but is no person's id, so it is treated like "abc".
  const Case cases[] = {
      {QStringLiteral("12"), {"detail 12", "history 12", "dashboard"}},
      {QStringLiteral("abc"), {"dashboard"}},
      {QStringLiteral("0"), {"dashboard"}},
      {std::nullopt, {"dashboard"}},
  };
  for (const Case& c : cases) {
    QStringList calls;
    // The callbacks are passed as dashboard, history, detail, which is not the order they are
    // called in. The last two take the same parameters, so swapping them would still compile.
    refreshDashboardKarmaData(
        [&](std::optional<int> year) {
          EXPECT_EQ(year, 2025);
          calls << "dashboard";
        },
        [&](qint64 id, std::optional<int>) { calls << QStringLiteral("history %1").arg(id); },
        [&](qint64 id, std::optional<int>) { calls << QStringLiteral("detail %1").arg(id); }, 2025,
        c.userId);
    EXPECT_EQ(calls, c.calls) << c.userId.value_or("none").toStdString();
  }

  DashboardKarmaUserCard card(karma.get(), QStringLiteral("abc"), 2025);
  EXPECT_EQ(card.noDataText(), QStringLiteral("Karma data nejsou k dispozici"));
}

TEST_F(KarmaCardsTest, TodaySummaryInBothLanguages) {
  // Punishments are stored as a positive amount and the minus is added by the text: 2 becomes
  // -2.0. The language comes from the object passed in, not from the current locale.
  KarmaTodayStats stats;
  stats.eventsCount = 3;
  stats.fRewards = 4.5;
  stats.fPunishments = 2;
  EXPECT_EQ(buildDashboardLiveKarmaTodaySummary(AppLocalizationsCs(), stats),
            QStringLiteral("3 událostí  •  +4.5 odměn  •  -2.0 trestů"));
  EXPECT_EQ(buildDashboardLiveKarmaTodaySummary(AppLocalizationsEn(), stats),
            QStringLiteral("3 events  •  +4.5 rewards  •  -2.0 punishments"));
}

TEST_F(KarmaCardsTest, UserCardShowsValueAndChartOnlyAboveOnePoint) {
  serveDetail(87.5);
  serveHistory(1);
  // Both fetches finish before the card is made, so it must pick up what the provider already
  // holds.
  runTask(karma->fetchPersonDetail(12, 2025));
  runTask(karma->fetchHistory(12, 2025));
  DashboardKarmaUserCard card(karma.get(), QStringLiteral("12"), 2025);
  EXPECT_EQ(card.valueText(), QStringLiteral("87.5"));
  EXPECT_EQ(card.chart(), nullptr);
  serveHistory(2);
  // The card exists by now and is not told anything directly: the second point has to reach it
  // through the provider for the chart to appear.
  runTask(karma->fetchHistory(12, 2025));
  EXPECT_NE(card.chart(), nullptr);
  // Another year was never loaded here.
  card.setState(QStringLiteral("12"), 2024);
  EXPECT_EQ(card.valueText(), QString());
  EXPECT_EQ(card.noDataText(), QStringLiteral("Karma data nejsou k dispozici"));
}

TEST_F(KarmaCardsTest, LiveCardHidesWithoutDataAndShowsItsParts) {
  window->show();
  auto* card = new DashboardLiveKarmaCard(karma.get(), window.get());
  EXPECT_FALSE(card->isVisibleTo(window.get()));

  // Holds the server's answer back so the loading state can be examined for as long as needed. The
  // reply refers to this variable, so it must live until the load has ended.
  bool release = false;
  server.on("GET", QStringLiteral("/api/v2/karma/dashboard"), [&](const auto&) {
    testing_support::ScriptedReply answer =
        reply(200, {{"data",
                     {{"influencer", {{"sName", "Eva"}}},
                      {"todayStats", {{"eventsCount", 3}, {"fRewards", 4.5}, {"fPunishments", 2}}},
                      {"quote", {{"sNote", "Ahoj"}, {"sPersonName", "Petr"}}}}}});
    answer.readyWhen = [&] { return release; };
    return answer;
  });
  // A QCoro task starts running when it is called, not when awaited, so the provider is already
  // loading on the next line.
  QCoro::Task<void> load = karma->fetchDashboard(2025);
  // Loading the first time: only the header with its progress ring.
  EXPECT_TRUE(card->isVisibleTo(window.get()));
  EXPECT_TRUE(card->showsProgress());
  EXPECT_TRUE(card->summaryText().isEmpty());
  // Must come before runTask, which would otherwise wait for an answer that is still held back.
  release = true;
  runTask(std::move(load));
  EXPECT_FALSE(card->showsProgress());
  EXPECT_EQ(card->summaryText(), QStringLiteral("3 událostí  •  +4.5 odměn  •  -2.0 trestů"));
  EXPECT_EQ(card->highlightTexts(), QStringList{QStringLiteral("⭐ Eva Influencer")});
  EXPECT_EQ(card->quoteText(), QStringLiteral("😂 \"Ahoj\" - Petr"));

  // A 404 means there is no dashboard karma: the earlier data must go and the card hide again, not
  // keep showing the old answer.
  server.on("GET", QStringLiteral("/api/v2/karma/dashboard"), reply(404, Json::object()));
  runTask(karma->fetchDashboard(2025));
  EXPECT_FALSE(card->isVisibleTo(window.get()));
}

TEST_F(KarmaCardsTest, PersonalStatsWithoutSummaryRow) {
  Camper camper;
  camper.nId = 12;
  camper.sName = QStringLiteral("Eva");
  camper.sSurname = QStringLiteral("Malá");
  camper.sGroupName = QStringLiteral("Lišky");
  // Without a summary row the group name comes from the camper record and the points read as an
  // unsigned 0,00 in blue.
  DashboardPersonalStatsCard bare(camper, std::nullopt, 4, std::nullopt, {}, {});
  EXPECT_EQ(bare.statTexts(), (QStringList{"Lišky", "0,00", "4"}));
  EXPECT_EQ(bare.pointsColor(), QColor(0x21, 0x96, 0xF3));

  PersonSummary row;
  row.sName = QStringLiteral("Vlci");
  row.fPoints = QStringLiteral("12.5");
  // With a row, its name wins over the camper's group, and its points text 12.5 is shown with a
  // sign, a decimal comma and two places: +12,50.
  DashboardPersonalStatsCard summed(camper, row, 4, std::nullopt, {}, {});
  EXPECT_EQ(summed.statTexts(), (QStringList{"Vlci", "+12,50", "4"}));
}

TEST_F(KarmaCardsTest, SectionLoadsTheDashboardKarmaOnlyFromItsStartAndOnEachRefresh) {
  auto preferences = std::make_shared<FakePreferenceStore>();
  // The store is replaced for the whole process, so it has to be in place before the settings
  // service is made.
  PreferenceStore::setInstance(preferences);
  {
    // The inner scope destroys the section and its providers while the fake store is still
    // installed; it is taken out only after them.
    SettingsService settingsService;
    SettingsProvider settings(&settingsService, api.get(), server.baseUrl());
    AuthProvider signedIn(&auth, api.get());
    DatabaseService database;
    runTask(database.init());
    DataProvider data(&database);
    server.on("GET", QStringLiteral("/api/v2/karma/dashboard"), reply(404, Json::object()));
    const auto loads = [&] {
      return server.requestsTo("GET", QStringLiteral("/api/v2/karma/dashboard")).size();
    };
    DashboardKarmaSection section(karma.get(), &signedIn, &settings);
    QApplication::processEvents();
    EXPECT_EQ(loads(), 0);  // nothing before the dashboard's first frame
    section.start(&data);
    EXPECT_TRUE(waitFor([&] { return loads() == 1; }));
    // The second start must add no request: the count goes from 1 to 2 through the refresh alone.
    section.start(&data);  // once
    section.refresh();     // after a sync the dashboard started
    EXPECT_TRUE(waitFor([&] { return loads() == 2; }));
    EXPECT_TRUE(server.requestsTo("GET", QStringLiteral("/api/v2/karma/12")).isEmpty());
    EXPECT_EQ(section.statsCard(), nullptr);  // no camper record of the user
    // Lets the last load end before the objects of this scope are destroyed around it.
    EXPECT_TRUE(waitFor([&] { return !karma->isDashboardLoading(); }));
  }
  PreferenceStore::setInstance(nullptr);
}

TEST(KarmaLeaderboardTextsTest, NamesInitialsSubtitlesAndAverage) {
  const auto entry = [](const char* name, const char* surname, const char* nickname,
                        const char* group, double karma) {
    KarmaLeaderboardEntry e;
    e.sName = QString::fromUtf8(name);
    e.sSurname = QString::fromUtf8(surname);
    e.sNickname = QString::fromUtf8(nickname);
    e.sGroupName = QString::fromUtf8(group);
    e.fKarma = karma;
    return e;
  };
  // With the first name empty, the name has no leading space and the initials are just the
  // surname's letter, in upper case.
  const KarmaLeaderboardEntry noName = entry("", "novák", "", "Vlci", 10);
  EXPECT_EQ(karmaEntryName(noName), QStringLiteral("novák"));
  EXPECT_EQ(karmaEntryInitials(noName), QStringLiteral("N"));
  EXPECT_EQ(karmaEntrySubtitle(noName), QStringLiteral("Vlci"));
  const KarmaLeaderboardEntry nick = entry("eva", "malá", "Veverka", "", 15);
  EXPECT_EQ(karmaEntryInitials(nick), QStringLiteral("EM"));
  EXPECT_EQ(karmaEntrySubtitle(nick), QStringLiteral("\"Veverka\""));
  // The nickname goes in quotes and the group follows after a dot; the separator appears only when
  // both are present.
  EXPECT_EQ(karmaEntrySubtitle(entry("a", "b", "x", "G", 0)), QStringLiteral("\"x\" · G"));
  EXPECT_TRUE(karmaEntryInitials(entry("", "", "", "", 0)).isEmpty());
  // (10 + 15) / 2 = 12.5. An empty list gives 0 instead of a division by zero.
  EXPECT_EQ(karmaAverage({noName, nick}), 12.5);
  EXPECT_EQ(karmaAverage({}), 0.0);
}

}  // namespace

namespace {

// The pill's fill (its most frequent colour) and the ink that stands out most from it.
std::pair<QColor, QColor> karmaBadgeInks(QWidget* badge) {
  // In RGB32 every pixel reads with full alpha, so equal colours count as one key and the starting
  // fill of 0 can never be a key; its count is 0 and the first colour met replaces it.
  const QImage shot = badge->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  }
  QRgb fill = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > counts.value(fill)) fill = it.key();
  }
  QColor ink = QColor(fill);
  // Smoothed glyph edges are blends of text and fill and so contrast less than the full text
  // colour, which therefore wins. A pill without any text would return its fill twice, with a
  // contrast of 1.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (dashboard_legible::contrast(QColor(it.key()), QColor(fill)) >
        dashboard_legible::contrast(ink, QColor(fill))) {
      ink = QColor(it.key());
    }
  }
  return {QColor(fill), ink};
}

}  // namespace

// The status pill reads in both schemes and takes the new one on a live switch: a dark pill on
// the dark cards, a light one on the light cards, the text at 4.5:1 on it.
TEST(KarmaStatusBadgeTest, ReadsInBothSchemesAndFollowsASwitch) {
  for (const bool gold : {false, true}) {
    // The badge is made in light mode and then taken to dark and back, so both directions are real
    // switches of a living widget. The loop ends on light, which leaves the shared theme there for
    // later tests.
    Theme::instance().setMode(ThemeMode::light);
    KarmaStatusBadge badge(KarmaStatus{QStringLiteral("Slušňák"), gold});
    // The badge has no parent or layout to size it, so it takes its own hint before being grabbed.
    badge.resize(badge.sizeHint());
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      SCOPED_TRACE(testing::Message() << "gold " << gold << ", dark " << (mode == ThemeMode::dark));
      Theme::instance().setMode(mode);
      const auto [fill, ink] = karmaBadgeInks(&badge);
      // Checks both ways at once: the fill's luminance must be below 0.18 in dark mode and must
      // not be in light mode.
      EXPECT_EQ(dashboard_legible::relativeLuminance(fill) < 0.18, mode == ThemeMode::dark)
          << fill.name().toStdString();
      EXPECT_GE(dashboard_legible::contrast(fill, ink), 4.5)
          << fill.name().toStdString() << " " << ink.name().toStdString();
    }
  }
}
