// The dashboard's quick actions: which show for the server's policies and the user's switches,
// the locked rows of the settings list, the chat badge, and the grid's column rule.

#include "widgets/dashboard/dashboard_quick_actions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <limits>

#include "l10n/app_localizations.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/settings_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"
#include "support/wait_until.h"

using testing_support::runTask;

namespace {

// Real settings, API and provider objects run over fake stores. The members point at one another
// by address, so their declaration order matters: each is built after the ones it is given and
// destroyed before them.
class DashboardQuickActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake store is installed before the provider exists, so that the load awaited below reads
    // from it.
    PreferenceStore::setInstance(store);
    provider =
        std::make_unique<SettingsProvider>(&settings, &api, QStringLiteral("https://a.test"));
    // A failed assertion here skips the test body, but TearDown still runs; resetting a `card`
    // that was never made is harmless.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !provider->isLoading(); }));
    card = std::make_unique<DashboardQuickActions>(provider.get());
    card->resize(400, 600);
    // A click only appends its key to `opened`, so tests can see what was asked for without any
    // page being opened.
    card->setActions(
        buildDashboardQuickActions(unread, [this](const QString& key) { opened << key; }));
  }
  // The card was given a raw pointer to the provider, so it goes first. The store is withdrawn
  // last, when neither can reach it any more.
  void TearDown() override {
    card.reset();
    provider.reset();
    PreferenceStore::setInstance(nullptr);
  }

  QStringList shownLabels() const {
    QStringList labels;
    for (const QString& key : card->shownKeys())
      labels << dashboardQuickActionDefinition(key)->label();
    return labels;
  }
  // The settings rows are built anew at each call, so a row shows the provider's state at that
  // moment and does not follow later changes. Fetch it again after a policy or a switch changes.
  const SettingsQuickActionItem item(const QString& key) const {
    SettingsProvider* p = provider.get();
    // The last callback runs the change to its end before returning, so a test can check the card
    // right after `onChanged`. It holds a raw provider pointer and must not be called after
    // TearDown.
    const auto items = buildSettingsQuickActionItems(
        [p](const QString& k) { return p->isQuickActionForced(k); },
        [p](const QString& k) { return p->isQuickActionHidden(k); },
        [p](const QString& k) { return p->isQuickActionVisible(k); },
        [p](const QString& k, bool v) { runTask(p->setQuickActionVisible(k, v)); });
    for (const auto& i : items) {
      if (i.key == key) return i;
    }
    // An unknown key fails the test but carries on with a default row, since gtest's fatal
    // assertions cannot be used in a function that returns a value.
    ADD_FAILURE() << key.toStdString();
    return {};
  }

  std::shared_ptr<FakePreferenceStore> store = std::make_shared<FakePreferenceStore>();
  FakeSecureStore secure;
  AuthService auth{&secure};
  DeviceInfoService deviceInfo;
  ApiService api{&auth, &deviceInfo, QStringLiteral("https://a.test")};
  SettingsService settings;
  std::unique_ptr<SettingsProvider> provider;
  std::unique_ptr<DashboardQuickActions> card;
  qint64 unread = 4;
  QStringList opened;
};

TEST_F(DashboardQuickActionsTest, AFreshInstallShowsCampersNoticeboardAndGamesInOrder) {
  EXPECT_EQ(shownLabels(), (QStringList{"Táborníci", "Nástěnka", "Hry"}));
  // `isVisibleTo` tells whether the hint would show if the card did. The card itself is never
  // shown here, so `isVisible` would be false in either case.
  EXPECT_FALSE(card->hint()->isVisibleTo(card.get()));
  auto* feed = card->findChild<QAbstractButton*>(QStringLiteral("quickAction_feed"));
  ASSERT_NE(feed, nullptr);
  feed->click();
  EXPECT_EQ(opened, QStringList{"feed"});
  EXPECT_EQ(dashboardQuickActionDefinition(QStringLiteral("feed"))->route,
            QStringLiteral("/home/feed"));
}

TEST_F(DashboardQuickActionsTest, EnabledShowsUntilTheUserSwitchesItOff) {
  runTask(provider->applyServerQuickActions({{"polls", "enabled"}}));
  EXPECT_TRUE(card->shownKeys().contains(QStringLiteral("polls")));
  // The switch goes through the provider, and the card follows without a new call to `setActions`.
  item(QStringLiteral("polls")).onChanged(false);
  EXPECT_FALSE(card->shownKeys().contains(QStringLiteral("polls")));
  // The policy arrives again with the next "/data/me": the user's choice still holds.
  runTask(provider->applyServerQuickActions({{"polls", "enabled"}}));
  EXPECT_FALSE(card->shownKeys().contains(QStringLiteral("polls")));
}

// Hidden locks the row off and forced locks it on, each with its own caption. A key the server
// does not mention, such as "campers", has no caption.
TEST_F(DashboardQuickActionsTest, ServerRulesLockTheSettingsRow) {
  runTask(provider->applyServerQuickActions({{"feed", "hidden"}, {"chat", "forced"}}));
  EXPECT_FALSE(card->shownKeys().contains(QStringLiteral("feed")));
  EXPECT_TRUE(card->shownKeys().contains(QStringLiteral("chat")));
  const SettingsQuickActionItem feed = item(QStringLiteral("feed"));
  EXPECT_TRUE(feed.locked);
  EXPECT_FALSE(feed.value);
  EXPECT_EQ(feed.caption, QStringLiteral("Nedostupné — nastaveno serverem"));
  const SettingsQuickActionItem chat = item(QStringLiteral("chat"));
  EXPECT_TRUE(chat.locked);
  EXPECT_TRUE(chat.value);
  EXPECT_EQ(chat.caption, QStringLiteral("Povinné — nastaveno serverem"));
  EXPECT_EQ(item(QStringLiteral("campers")).caption, std::nullopt);
  // The settings list uses a longer title than the card, which calls the same action just "Hry".
  EXPECT_EQ(item(QStringLiteral("qr_games")).title, QStringLiteral("Hry (QR Stopovaná)"));
  // Only the chat carries a badge: its unread count.
  for (const DashboardQuickAction& action : buildDashboardQuickActions(4, {})) {
    EXPECT_EQ(action.badgeCount, action.key == QStringLiteral("chat") ? 4 : 0)
        << action.key.toStdString();
  }
}

// The policy is filled from the definition table, so an action added there is hidden here too and
// the card still ends up empty.
TEST_F(DashboardQuickActionsTest, AllHiddenLeavesTheHeadingAndTheHint) {
  QMap<QString, QString> policy;
  for (const auto& definition : dashboardQuickActionDefinitions())
    policy[definition.key] = "hidden";
  runTask(provider->applyServerQuickActions(policy));
  EXPECT_TRUE(card->shownKeys().isEmpty());
  EXPECT_TRUE(card->hint()->isVisibleTo(card.get()));
  EXPECT_EQ(card->hint()->text(),
            QStringLiteral("Žádné akce nejsou povoleny. Zapněte je v Nastavení."));
  // The grid gives way to the hint; the two are not shown together.
  EXPECT_FALSE(card->grid()->isVisibleTo(card.get()));
}

// Width picks the number of columns and the number of actions caps it: 1000 gives five columns for
// 20 actions but only two for 2. A width of zero, infinity or NaN falls back to two, so a card not
// yet measured still gets a usable grid.
TEST(DashboardQuickActionColumnsTest, ColumnRule) {
  const struct {
    int count;
    double width;
    int columns;
  } cases[] = {
      {20, 400, 3},
      {20, 1000, 5},
      {20, 150, 2},
      {1, 1000, 1},
      {2, 1000, 2},
      {20, 0, 2},
      {20, std::numeric_limits<double>::infinity(), 2},
      {20, std::numeric_limits<double>::quiet_NaN(), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dashboardQuickActionColumnCount(c.count, c.width), c.columns)
        << c.count << " in " << c.width;
  }
}

// The lists are compared in order, so a new action must stand at the same place in both the
// definition table and the settings keys.
TEST(DashboardQuickActionTableTest, FollowsTheSettingsKeysAndNamesUnknownKeysByThemselves) {
  QStringList keys;
  for (const auto& definition : dashboardQuickActionDefinitions()) keys << definition.key;
  EXPECT_EQ(keys, SettingsService::allQuickActionKeys());
  // A definition built by hand with a key the texts do not know labels itself with that key, so
  // the label is never blank.
  DashboardQuickActionDefinition unknown;
  unknown.key = QStringLiteral("nope");
  EXPECT_EQ(unknown.label(), QStringLiteral("nope"));
  EXPECT_EQ(dashboardQuickActionDefinition(QStringLiteral("noise_meter"))->label(),
            QStringLiteral("Hlukomer"));
}

// A label too long for its card is scaled down to fit on its line, not to a 1-point ellipsis; one
// that fits keeps the full size.
TEST(DashboardQuickActionLabelTest, ALongLabelShrinksToFitAndStaysReadable) {
  // A short word in a wide space gives the full size that the other fonts are measured against.
  const QFont full = dashboardQuickActionLabelFont(QStringLiteral("Hry"), 90);
  // `pixelSize` is -1 for a font sized in points, which would make the comparisons below
  // meaningless.
  ASSERT_GT(full.pixelSize(), 0);
  for (const char* label : {"Zvuková knihovna", "Schránka přání", "Report cards"}) {
    SCOPED_TRACE(label);
    const QString text = QString::fromUtf8(label);
    // The space is three quarters of what the label needs at full size, so each label is forced to
    // shrink by about a quarter.
    const double width = QFontMetricsF(full).horizontalAdvance(text) * 0.75;
    const QFont fitted = dashboardQuickActionLabelFont(text, width);
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(text), width);
    EXPECT_LT(fitted.pixelSize(), full.pixelSize());
    // The lower bound keeps the font from shrinking far more than needed. With a full size of 16,
    // for example, it is 16 * 0.75 - 1.5 = 10.5, so 11 passes and 10 fails; the 1.5 allows for
    // rounding to whole pixels.
    EXPECT_GE(fitted.pixelSize(), full.pixelSize() * 0.75 - 1.5);
    EXPECT_TRUE(fitted.bold());
  }
}

// The cards were given their titles in one language; a switch retitles them.
TEST_F(DashboardQuickActionsTest, ASwitchOfLanguageRetitlesTheActions) {
  // Titles are sorted because the order of child widgets need not be the order in the grid. The
  // expected lists are therefore alphabetical, not in display order.
  const auto titles = [&] {
    QStringList out;
    for (auto* button : card->grid()->findChildren<QAbstractButton*>()) out << button->text();
    out.sort();
    return out;
  };
  EXPECT_EQ(titles(), (QStringList{"Hry", "Nástěnka", "Táborníci"}));
  AppLocalizations::setLocale(QStringLiteral("en"));
  // Whatever the switch has posted is delivered first; the language event is then sent straight to
  // the card and handled before the call returns.
  QCoreApplication::sendPostedEvents();
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(card.get(), &change);
  EXPECT_EQ(titles(), (QStringList{"Campers", "Games", "Noticeboard"}));
  // The locale is shared by the whole process, and the other tests here expect Czech texts.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

}  // namespace
