// The sound library screen against a scripted server with fake players and dialogs: what each
// role sees, the moderation tab and its badge, deletion, rejection reasons, and reloading the
// pending list after a manager's proposal.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>

#include "l10n/app_localizations.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/fake_audio_player.h"
#include "providers/sound_library_provider.h"
#include "screens/sound_library/sound_library_screen.h"
#include "services/api/endpoint_fixture.h"
#include "services/sound_library_service.h"
#include "support/wait_until.h"
#include "widgets/common/theme.h"

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// These serve both as keys for the scripted replies and as exact matches in asked(), so they have
// to equal the request path the provider sends.
const QString kGalleryPath = QStringLiteral("/api/v2/sounds");
const QString kPendingPath = QStringLiteral("/api/v2/admin/sounds/pending");

// Name and url are built from the id, so "sounds0" is named "Zvuk sounds0" and points to
// /media/sounds0.
Json screenSound(const std::string& id) {
  return Json{{"id", id},
              {"nameCs", "Zvuk " + id},
              {"emoji", "🔔"},
              {"url", "/media/" + id},
              {"category", "fun"}};
}

// The key is used twice: as the field inside "data" and as the id prefix. screenList("pending", 3)
// gives data.pending with pending0, pending1 and pending2, ids the tests spell out in their
// approve and reject paths. A count of 0 still sends an empty array, not null, because the list
// starts as one.
Json screenList(const char* key, int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(screenSound(std::string(key) + std::to_string(i)));
  return Json{{"data", {{key, list}}}};
}

// The roles nest in open(): an admin also passes isManager, while a manager does not pass isAdmin.
enum class Role { camper, manager, admin };

class SoundLibraryScreenTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    service = std::make_unique<SoundLibraryService>(api.get());
    provider = std::make_unique<SoundLibraryProvider>(api.get(), service.get());
    // open() waits for exactly two gallery sounds, so a test that scripts another gallery size has
    // to change that wait too.
    server.on("GET", kGalleryPath, reply(200, screenList("sounds", 2)));
    server.on("GET", kPendingPath, reply(200, screenList("pending", 3)));
  }
  // The screen goes first because it holds a raw pointer to the provider, then the provider, which
  // was given the service. Locale and theme outlive a test, so they are put back for the next one.
  void TearDown() override {
    delete screen;
    AppLocalizations::setLocale(QStringLiteral("cs"));
    Theme::instance().setMode(ThemeMode::light);
    provider.reset();
    service.reset();
    EndpointTest::TearDown();
  }
  // Shows a new screen for the role and returns once its first loads are in, so tests can read
  // lists and badge straight away.
  SoundLibraryScreen* open(Role role, bool moderationTab = false) {
    SoundLibraryScreen::Services s;
    s.sounds = provider.get();
    // The role is captured by value because the screen keeps these callbacks after open() has
    // returned.
    s.isManager = [role] { return role != Role::camper; };
    s.isAdmin = [role] { return role == Role::admin; };
    s.makePlayer = [] { return std::make_unique<FakeAudioPlayer>(); };
    // Notes the mode it was opened in and answers true at once, as a sheet that ended in a
    // proposal.
    s.proposeSheet = [this](QWidget*, bool adminMode) -> QCoro::Task<std::optional<bool>> {
      sheets << adminMode;
      co_return std::optional<bool>(true);
    };
    s.confirmDelete = [this](QWidget*) -> QCoro::Task<bool> { co_return deleteAnswer; };
    s.askReason = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
      const std::optional<QString> answer = reason;
      co_return answer;
    };
    // Counted before the screen exists, since the server's log also holds the reads of earlier
    // screens. Waiting only for isPendingLoading() to be false could succeed before this screen's
    // read had begun.
    const int pendingReads = asked("GET", kPendingPath);
    screen = new SoundLibraryScreen(std::move(s), moderationTab);
    screen->resize(500, 700);
    screen->show();
    EXPECT_TRUE(waitUntil([&] { return provider->gallery().size() == 2; }));
    // A camper's screen does not ask for the pending list, so waiting for that read would only
    // time out.
    if (role != Role::camper) {
      EXPECT_TRUE(waitUntil([&] {
        return asked("GET", kPendingPath) > pendingReads && !provider->isPendingLoading();
      }));
    }
    return screen;
  }
  // Counts over the whole log of the test, so after a second open() only a difference between two
  // counts is meaningful.
  int asked(const QByteArray& method, const QString& path) const {
    int count = 0;
    for (const RecordedRequest& r : server.requests())
      count += r.method == method && r.path == path;
    return count;
  }

  std::unique_ptr<SoundLibraryService> service;
  std::unique_ptr<SoundLibraryProvider> provider;
  // Clears itself when a test deletes the screen midway, which makes the delete in TearDown a
  // harmless one on null.
  QPointer<SoundLibraryScreen> screen;
  QList<bool> sheets;
  bool deleteAnswer = true;
  std::optional<QString> reason;
};

}  // namespace

TEST_F(SoundLibraryScreenTest, EachRoleSeesItsOwnParts) {
  open(Role::camper, true);
  EXPECT_FALSE(screen->tabs());
  EXPECT_FALSE(screen->addAction());
  EXPECT_TRUE(screen->proposeButton());
  EXPECT_FALSE(screen->canDelete());
  EXPECT_EQ(asked("GET", kPendingPath), 0);  // the moderation tab counts only for managers
  // open() overwrites the pointer, so the old screen has to be deleted before the next one is
  // opened.
  delete screen;

  open(Role::manager, true);
  ASSERT_TRUE(screen->tabs());
  EXPECT_EQ(screen->tabs()->currentIndex(), 1);
  EXPECT_TRUE(screen->addAction());
  EXPECT_FALSE(screen->canDelete());
  EXPECT_EQ(screen->badge()->text(), QStringLiteral("3"));
  EXPECT_FALSE(screen->badge()->isHidden());
  delete screen;

  // The old provider still holds three pending sounds, so a new one starts from the empty reply.
  // Replacing it is possible only because the screen pointing to it has just been deleted.
  server.on("GET", kPendingPath, reply(200, screenList("pending", 0)));
  provider = std::make_unique<SoundLibraryProvider>(api.get(), service.get());
  open(Role::admin);
  EXPECT_EQ(screen->tabs()->currentIndex(), 0);
  EXPECT_TRUE(screen->canDelete());
  ASSERT_TRUE(
      waitUntil([&] { return provider->pending().isEmpty() && !provider->isPendingLoading(); }));
  EXPECT_TRUE(screen->badge()->isHidden());
}

TEST_F(SoundLibraryScreenTest, AnAdministratorDeletesByLongPress) {
  open(Role::admin);
  server.on("DELETE", QStringLiteral("/api/v2/admin/sounds/sounds0"), reply(200, Json::object()));
  runTask(screen->deleteCell(0));
  EXPECT_EQ(asked("DELETE", QStringLiteral("/api/v2/admin/sounds/sounds0")), 1);
  EXPECT_EQ(provider->gallery().size(), 1);

  // Index 0 is now sounds1, since sounds0 is gone. With the dialog answering no, the gallery has
  // to stay at one.
  deleteAnswer = false;
  runTask(screen->deleteCell(0));
  EXPECT_EQ(provider->gallery().size(), 1);
}

TEST_F(SoundLibraryScreenTest, ABlankRejectionReasonIsSentAsNone) {
  open(Role::manager);
  server.on("POST", QStringLiteral("/api/v2/admin/sounds/pending1/reject"),
            reply(200, Json::object()));
  reason = QStringLiteral("   ");
  runTask(screen->rejectPending(1));
  // Looking at the last request also shows that no reload follows the rejection. The three blanks
  // leave out the reason field altogether, and the list drops from three to two locally.
  EXPECT_EQ(server.requests().constLast().body, "{}");
  EXPECT_EQ(provider->pending().size(), 2);
  reason.reset();  // cancelled: nothing is sent
  // The whole log is compared, so a request of any kind after the cancelled dialog would fail the
  // test.
  const auto before = server.requests().size();
  runTask(screen->rejectPending(0));
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(SoundLibraryScreenTest, OnlyAManagersProposalReloadsThePendingList) {
  open(Role::camper);
  runTask(screen->openSheet(false));
  EXPECT_EQ(asked("GET", kPendingPath), 0);
  delete screen;
  open(Role::manager);
  // open() has already waited for the first read, so exactly one more can only come from the
  // proposal. The sheet answers true for both roles.
  const int before = asked("GET", kPendingPath);
  runTask(screen->openSheet(true));
  EXPECT_EQ(sheets.last(), true);
  EXPECT_EQ(asked("GET", kPendingPath), before + 1);
}

TEST_F(SoundLibraryScreenTest, ClosingTheScreenMidActionTouchesNothing) {
  open(Role::manager);
  bool release = false;
  ScriptedReply held = reply(200, Json::object());
  // The server holds the answer back until release turns true, which keeps approvePending()
  // suspended while the screen is deleted.
  held.readyWhen = [&release] { return release; };
  server.on("POST", QStringLiteral("/api/v2/admin/sounds/pending0/approve"), held);
  QCoro::Task<void> approving = screen->approvePending(0);
  ASSERT_TRUE(waitUntil(
      [&] { return asked("POST", QStringLiteral("/api/v2/admin/sounds/pending0/approve")) == 1; }));
  delete screen;
  // Only now can the coroutine resume, with its screen gone. There is nothing left to compare: the
  // test passes if the task runs to its end.
  release = true;
  runTask(std::move(approving));
}

// A live language switch reaches the title, the tabs, the actions and the empty state; the
// moderation badge and the icons take the new scheme's inks.
TEST_F(SoundLibraryScreenTest, TextsAndInksFollowALiveSwitch) {
  // Has to be scripted before open(), as the "no proposals" text needs an empty list.
  server.on("GET", kPendingPath, reply(200, screenList("pending", 0)));
  open(Role::manager);
  const auto texts = [this] {
    QStringList shown;
    for (const QLabel* label : screen->findChildren<QLabel*>()) shown << label->text();
    return shown;
  };
  struct Expected {
    const char* locale;
    const char* title;
    const char* gallery;
    const char* moderation;
    const char* add;
    const char* propose;
    const char* noProposals;
  };
  const Expected cases[] = {
      {"en", "Sound library", "Gallery", "Moderation", "Add sound", "Propose sound",
       "No pending proposals"},
      {"cs", "Zvuková knihovna", "Galerie", "Moderace", "Přidat zvuk", "Navrhnout zvuk",
       "Žádné čekající návrhy"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.locale);
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    // Only the title is waited for. The checks below run right after it, so the other texts have
    // to change in the same pass.
    EXPECT_TRUE(waitUntil([&] { return texts().contains(QString::fromUtf8(c.title)); }));
    EXPECT_TRUE(texts().contains(QString::fromUtf8(c.noProposals)));
    EXPECT_EQ(screen->tabs()->tabText(0), QString::fromUtf8(c.gallery));
    EXPECT_EQ(screen->tabs()->tabText(1), QString::fromUtf8(c.moderation));
    EXPECT_EQ(screen->addAction()->toolTip(), QString::fromUtf8(c.add));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(screen->proposeButton())->text(),
              QString::fromUtf8(c.propose));
  }

  // Dark comes first because TearDown leaves the theme light, which makes each round a real
  // change.
  for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    Theme::instance().setMode(mode);
    const ColorScheme& colors = Theme::instance().colors();
    EXPECT_TRUE(screen->badge()->styleSheet().contains(Theme::css(colors.error)));
    const QImage icon =
        qobject_cast<QAbstractButton*>(screen->proposeButton())->icon().pixmap(24).toImage();
    QSet<QRgb> inks;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        // Half-transparent edge pixels are skipped, since smoothing can shift their colour. The
        // mask drops the alpha, so 0xFF112233 is kept as 0x112233, and an icon with nothing drawn
        // fails with an empty set.
        if (qAlpha(icon.pixel(x, y)) == 255) inks << (icon.pixel(x, y) & 0xFFFFFF);
      }
    }
    EXPECT_EQ(inks, QSet<QRgb>{colors.onPrimaryContainer.rgb() & 0xFFFFFF});
  }
}
