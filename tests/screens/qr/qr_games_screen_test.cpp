// The player's QR games list with the real state holder over a scripted games answer: which cards
// open a game, the chips, the offline stamp, the grid of a wide window, and the position request
// with its banner.

#include "screens/qr/qr_games_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "providers/qr_games_provider.h"
#include "screens/screen_window_env.h"

namespace {

// The two times are set independently, so a game that ended without ever having started can be
// made. A started game begins at 9:00 UTC and an ended one stops at 12:00 UTC on the same day; a
// false flag leaves that time unset.
QrGame gameOf(qint64 id, bool started, bool ended, const char* mode = "free") {
  QrGame game;
  game.nId = id;
  game.sName = QStringLiteral("Hra %1").arg(id);
  game.sMode = QString::fromLatin1(mode);
  game.nCheckpoints = 3;
  if (started) game.dtStarted = QDateTime(QDate(2025, 7, 5), QTime(9, 0), Qt::UTC);
  if (ended) game.dtEnded = QDateTime(QDate(2025, 7, 5), QTime(12, 0), Qt::UTC);
  return game;
}

// Keeps the state holder, the scripted answers and the record of what the screen did. A test
// changes `permission`, `afterRequest` or `served` before `open()`, because the screen starts
// loading and asking for a position as soon as it is up.
class QrGamesScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    holder = std::make_unique<QrGamesProvider>(nullptr, nullptr);
    // Reads `served` when the holder loads, not when the loader is set, so a test may still
    // replace the list after SetUp.
    holder->setGamesLoader([this]() -> QCoro::Task<QList<QrGame>> { co_return served; });
    openWindow();
    showWindow();
  }
  // The window goes first: the screen was given a bare pointer to the holder, which must outlive
  // it.
  void TearDown() override {
    closeWindow();
    holder.reset();
  }

  // Returns once a position source has been made and the games are loaded, so tests can look for
  // cards at once. `fixLimit` is how long the screen waits for a position.
  QrGamesScreen* open(std::chrono::milliseconds fixLimit = std::chrono::seconds(10)) {
    QrGamesScreen::Services services;
    // Runs each time the screen asks for a source. Ownership goes to the caller, and `source` only
    // points at the newest one.
    services.position = [this]() -> QCoro::Task<std::unique_ptr<PositionSource>> {
      auto made = std::make_unique<FakePositionSource>();
      // Both permissions are copied here, so a later change in the test reaches the next source
      // and not the one already made.
      made->permission = permission;
      made->afterRequest = afterRequest;
      source = made.get();
      ++sources;
      co_return made;
    };
    services.push = [this](const QString& location, std::any extra) {
      pushed << location;
      // The pointer form of `any_cast` gives null for another type, so `pushedGame` changes only
      // when a game really came with the route.
      if (const auto* given = std::any_cast<QrGameRouteExtra>(&extra)) pushedGame = given->game;
    };
    services.fixLimit = fixLimit;
    auto* screen = new QrGamesScreen(holder.get(), std::move(services));
    navigator->push(screen, QStringLiteral("/home/games/qr"));
    EXPECT_TRUE(screen_test::waitFor([&] { return source && !holder->isLoading(); }));
    return screen;
  }

  QWidget* locationBanner(QrGamesScreen* screen) {
    return screen->findChild<QWidget*>(QStringLiteral("qrLocationBanner"));
  }

  std::unique_ptr<QrGamesProvider> holder;
  // One running game, one not started, and one ended without a start; their ids are the suffixes
  // of the card names.
  QList<QrGame> served{gameOf(1, true, false), gameOf(2, false, false), gameOf(3, false, true)};
  LocationPermission permission = LocationPermission::whileInUse;
  LocationPermission afterRequest = LocationPermission::whileInUse;
  FakePositionSource* source = nullptr;
  int sources = 0;
  QStringList pushed;
  std::optional<QrGame> pushedGame;
};

// The end time is enough for "Finished", with or without a start. A game opens when either time is
// set, so only the upcoming one stays shut.
TEST_F(QrGamesScreenTest, ChipsAndOpeningFollowTheTimestamps) {
  struct Row {
    bool started, ended;
    const char* status;
    bool opens;
  };
  const Row rows[] = {
      {false, false, "Upcoming", false},
      {true, false, "Active", true},
      {true, true, "Finished", true},
      {false, true, "Finished", true},
  };
  AppLocalizations::setLocale(QStringLiteral("en"));
  for (const Row& row : rows) {
    const QrGame game = gameOf(9, row.started, row.ended);
    EXPECT_EQ(QrGamesScreen::statusText(game), QString::fromLatin1(row.status));
    EXPECT_EQ(QrGamesScreen::opens(game), row.opens) << row.status;
  }
  struct Mode {
    const char* mode;
    const char* en;
    const char* cs;
    QColor color;
  };
  // The last row is a mode the screen does not know: it takes the text and colour of "free".
  const Mode modes[] = {{"chain", "Chain", "Řetězová", QColor(0xFF, 0x98, 0x00)},
                        {"team", "Team", "Týmová", QColor(0x21, 0x96, 0xF3)},
                        {"free", "Free", "Volná", QColor(0x4C, 0xAF, 0x50)},
                        {"other", "Free", "Volná", QColor(0x4C, 0xAF, 0x50)}};
  for (const Mode& mode : modes) {
    AppLocalizations::setLocale(QStringLiteral("en"));
    EXPECT_EQ(QrGamesScreen::modeText(QString::fromLatin1(mode.mode)), QString::fromUtf8(mode.en));
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EXPECT_EQ(QrGamesScreen::modeText(QString::fromLatin1(mode.mode)), QString::fromUtf8(mode.cs));
    EXPECT_EQ(QrGamesScreen::modeColor(QString::fromLatin1(mode.mode)), mode.color);
  }
}

TEST_F(QrGamesScreenTest, AGameNotStartedSaysSoAndAnEndedOneOpens) {
  QrGamesScreen* screen = open();
  auto* upcoming = screen->findChild<QPushButton*>(QStringLiteral("qrGameCard_2"));
  ASSERT_TRUE(upcoming);
  upcoming->click();
  EXPECT_EQ(snackBarText(), QStringLiteral("Hra ještě nezačla."));
  // Checked before the next click, so the single path expected further down can only come from
  // game 3.
  EXPECT_TRUE(pushed.isEmpty());
  // Ended without ever having started: its results can be read.
  auto* ended = screen->findChild<QPushButton*>(QStringLiteral("qrGameCard_3"));
  ASSERT_TRUE(ended);
  ended->click();
  // The id goes into the path, while the game itself travels beside it as the route's extra.
  EXPECT_EQ(pushed, QStringList{QStringLiteral("/home/games/qr/3")});
  ASSERT_TRUE(pushedGame);
  EXPECT_EQ(pushedGame->nId, 3);
}

TEST_F(QrGamesScreenTest, TheOfflineStampPadsOnlyTheClock) {
  EXPECT_EQ(qrOfflineStamp(QDateTime(QDate(2025, 7, 5), QTime(9, 4))),
            QStringLiteral("5.7.2025 09:04"));
  EXPECT_EQ(qrOfflineStamp(std::nullopt), QStringLiteral("neznámé datum"));
  EXPECT_EQ(QrGamesScreen::offlineText(QDateTime(QDate(2025, 12, 24), QTime(18, 30))),
            QStringLiteral("Offline — zobrazena uložená data z 24.12.2025 18:30"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(QrGamesScreen::offlineText(std::nullopt),
            QStringLiteral("Offline — showing cached data from unknown date"));
}

// Zero columns stands for the plain list. The sizes run on one open screen, so the last step also
// checks the way back from three columns to the list.
TEST_F(QrGamesScreenTest, AWideLandscapeWindowShowsAGrid) {
  QrGamesScreen* screen = open();
  struct Size {
    int width, height, columns;
  };
  const Size sizes[] = {{480, 820, 0}, {900, 620, 2}, {1300, 800, 3}, {700, 1000, 0}};
  for (const Size& size : sizes) {
    window->resize(size.width, size.height);
    EXPECT_TRUE(screen_test::waitFor([&] { return screen->gridColumns() == size.columns; }))
        << size.width << "x" << size.height;
    if (size.columns == 0) continue;
    // Every card of the grid is a cell 88 high.
    EXPECT_TRUE(screen_test::waitFor([&] {
      // Takes the last card of that name and polls, since the layout settles only after the resize
      // has been handled.
      const auto cards = screen->findChildren<QPushButton*>(QStringLiteral("qrGameCard_1"));
      return !cards.isEmpty() && cards.last()->height() == 88;
    }));
  }
}

// Follows one refusal through to a grant: the first source is refused, the button brings a second
// one, and a single fix ends both the banner and the stream.
TEST_F(QrGamesScreenTest, ARefusedPositionShowsTheBannerUntilItIsGranted) {
  permission = LocationPermission::denied;
  afterRequest = LocationPermission::denied;
  QrGamesScreen* screen = open();
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->locationDenied(); }));
  EXPECT_EQ(source->requests, 1);
  EXPECT_TRUE(screen_test::waitFor([&] { return locationBanner(screen) != nullptr; }));

  // The first source keeps its refusal; only the source made after the click will carry this
  // answer.
  afterRequest = LocationPermission::whileInUse;
  auto* allow = screen->findChild<QPushButton*>(QStringLiteral("qrLocationAllow"));
  ASSERT_TRUE(allow);
  allow->click();
  // `source` now points at the second one. It starts out denied as well, which is why it too
  // counts exactly one request below.
  EXPECT_TRUE(screen_test::waitFor([&] { return sources == 2 && source->streaming(); }));
  EXPECT_EQ(source->requests, 1);
  // The refusal is lifted by the permission alone, before any fix has arrived.
  EXPECT_FALSE(screen->locationDenied());
  PositionFix fix;
  fix.latitude = 49.5;
  fix.longitude = 16.25;
  source->send(fix);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->position().has_value(); }));
  EXPECT_DOUBLE_EQ(screen->position()->latitude, 49.5);
  EXPECT_FALSE(screen->locationDenied());
  // One fix is enough for the list, so the stream must not be left running.
  EXPECT_FALSE(source->streaming());
  EXPECT_TRUE(screen_test::waitFor([&] {
    return screen->findChildren<QWidget*>(QStringLiteral("qrLocationBanner")).isEmpty();
  }));
}

// Permission is there from the start, hence no request, but no fix is ever sent. The 50 ms limit
// alone turns the wait into a refusal, and the stream must be stopped then too.
TEST_F(QrGamesScreenTest, APositionThatNeverComesCountsAsRefused) {
  QrGamesScreen* screen = open(std::chrono::milliseconds(50));
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->locationDenied(); }));
  EXPECT_FALSE(screen->position());
  EXPECT_EQ(source->requests, 0);
  EXPECT_FALSE(source->streaming());
}

}  // namespace
