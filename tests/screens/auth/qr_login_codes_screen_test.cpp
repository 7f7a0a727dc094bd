// The players' login codes screen over a scripted server: the first load shows a centred progress
// ring and then the cards, pulling the list down fetches again, and a language switch while the
// screen is open retranslates it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "providers/auth/qr_login_codes_provider.h"
#include "screens/auth/qr_login_codes_screen.h"
#include "screens/screen_window_env.h"
#include "services/api/endpoint_fixture.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/progress_ring.h"

using testing_support::runTask;

namespace {

class QrLoginCodesScreenTest : public screen_test::ScreenWindowEnv<endpoint_test::EndpointTest> {
 protected:
  // The base set-up runs first because the provider is built on its API client. The answer is
  // scripted before any screen opens, since the screen starts its load by itself.
  void SetUp() override {
    EndpointTest::SetUp();
    // Eva has a code and is enabled, while Jan is disabled and has none. The list thus has two
    // people but only one card, which is what the tests count.
    const Json list = Json::array({{{"nPersonId", 1},
                                    {"sName", "Eva"},
                                    {"sNickname", "eva"},
                                    {"sCode", "AAA"},
                                    {"bEnabled", true},
                                    {"dtLastUsed", nullptr}},
                                   {{"nPersonId", 2}, {"sName", "Jan"}, {"bEnabled", false}}});
    testing_support::ScriptedReply answer = endpoint_test::reply(200, {{"data", list}});
    // The reply is held back until the flag is set, which keeps the load in progress for as long
    // as a test wants to look at it. The condition reads the member anew each time.
    answer.readyWhen = [this] { return released; };
    server.on("GET", QStringLiteral("/api/v2/qr/login-codes"), answer);
    provider = std::make_unique<QrLoginCodesProvider>(api.get());
    openWindow();
    showWindow();
  }
  // Taken down in the reverse order: the screen holds a plain pointer to the provider and the
  // provider one to the API client, so each user goes before what it uses.
  void TearDown() override {
    closeWindow();
    provider.reset();
    EndpointTest::TearDown();
  }

  QrLoginCodesScreen* open() {
    auto* screen = new QrLoginCodesScreen(provider.get());
    navigator->push(screen, QStringLiteral("/home/games/qr/manage/login-codes"));
    return screen;
  }

  static QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* label : root->findChildren<QLabel*>()) out << label->text();
    for (auto* button : root->findChildren<QPushButton*>()) out << button->text();
    return out;
  }

  // Counts the requests made so far in the test, so a refresh shows as a step from 1 to 2.
  int fetches() const { return server.count("GET", QStringLiteral("/api/v2/qr/login-codes")); }

  bool released = false;
  std::unique_ptr<QrLoginCodesProvider> provider;
};

TEST_F(QrLoginCodesScreenTest, LoadsWithARingThenShowsTheCardsAndPullingFetchesAgain) {
  QrLoginCodesScreen* screen = open();
  ASSERT_TRUE(screen_test::waitFor([&] { return provider->isLoading(); }));
  auto* ring = screen->findChild<ProgressRing*>(QStringLiteral("codesLoading"));
  ASSERT_NE(ring, nullptr);
  // Shown once the event loop has run (a widget added to a shown layout appears after it).
  EXPECT_TRUE(screen_test::waitFor([&] { return ring->isVisibleTo(screen); }));

  // Lets the held reply through; it stays set, so the later refresh is answered without waiting.
  released = true;
  ASSERT_TRUE(screen_test::waitFor([&] { return !provider->isLoading(); }));
  // The ring is gone from the tree and not just hidden, since the lookup would find a hidden one
  // too.
  EXPECT_EQ(screen->findChild<ProgressRing*>(QStringLiteral("codesLoading")), nullptr);
  EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("qrLoginCodeCard")).size(), 1);
  EXPECT_EQ(fetches(), 1);

  auto* scaffold = screen->findChild<CollapsibleHeaderScaffold*>();
  ASSERT_NE(scaffold, nullptr);
  ASSERT_NE(scaffold->pullToRefresh(), nullptr);
  // Runs the refresh that a pull would start, without imitating the drag, and returns when it has
  // finished, so the count can be read at once.
  runTask(scaffold->pullToRefresh()->refresh());
  EXPECT_EQ(fetches(), 2);
  // The list stays on screen while it is fetched again.
  EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("qrLoginCodeCard")).size(), 1);
}

TEST_F(QrLoginCodesScreenTest, TextsFollowALanguageSwitchWhileOpen) {
  released = true;
  QrLoginCodesScreen* screen = open();
  // Both conditions are needed: isLoading is also false before the load has begun, and the count
  // alone may rise before the answer has been taken in.
  ASSERT_TRUE(screen_test::waitFor([&] { return fetches() == 1 && !provider->isLoading(); }));
  auto* scaffold = screen->findChild<CollapsibleHeaderScaffold*>();
  EXPECT_EQ(scaffold->title(), QStringLiteral("Přihlašovací kódy hráčů"));
  EXPECT_TRUE(texts(screen).contains(QStringLiteral("Přidat hráče")));

  AppLocalizations::setLocale(QStringLiteral("en"));
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return scaffold->title() == QStringLiteral("Player login codes"); }));
  const QStringList english = texts(screen);
  EXPECT_TRUE(english.contains(QStringLiteral("Add player")));
  // One label holds both lines: the name, then the nickname with "@" and the last use. The null
  // dtLastUsed becomes words, so this part has to follow the language as well.
  EXPECT_TRUE(english.contains(QStringLiteral("Eva\n@eva  ·  Never used")))
      << english.join(u'|').toStdString();

  // Switching back checks the other direction and also leaves the process-wide locale as the other
  // tests expect it.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return scaffold->title() == QStringLiteral("Přihlašovací kódy hráčů"); }));
  EXPECT_TRUE(texts(screen).contains(QStringLiteral("Eva\n@eva  ·  Ještě nepoužito")));
}

}  // namespace
