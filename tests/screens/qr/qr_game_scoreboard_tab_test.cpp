// The scoreboard tab over the holder's standings: the server's order and places, trophies for the
// first three, the list of the scoreboard's own mode, team colours, and the offline text.

#include <gtest/gtest.h>

#include <QListView>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/qr_game_scoreboard_tab.h"
#include "screens/screen_window_env.h"
#include "widgets/qr/qr_team_colors.h"

namespace {

class QrScoreboardTabTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    showWindow();
  }
  void TearDown() override { closeWindow(); }
  void load(QrScoreboardResponse scoreboard, bool fromCache = false) {
    QrCheckpoint one;
    one.nId = 1;
    holder.setLoadedGameForTests({one}, {}, std::move(scoreboard), fromCache);
  }
  QrGamesProvider holder{nullptr, nullptr};
};

QrScoreEntry playerOf(const char* name, qint64 points) {
  QrScoreEntry e;
  e.sName = QString::fromUtf8(name);
  e.sSurname = QStringLiteral("Nová");
  e.nTotalPoints = points;
  e.nScans = 2;
  return e;
}

TEST_F(QrScoreboardTabTest, TheScoreboardKeepsTheServersOrderAndItsOwnMode) {
  struct Color {
    const char* text;
    QColor color;
  };
  const Color colors[] = {{"#E53935", QColor(0xE5, 0x39, 0x35)},
                          {"#888", QColor(0x88, 0x88, 0x88)},
                          {"red", QColor(0x21, 0x96, 0xF3)},
                          {"", QColor(0x21, 0x96, 0xF3)}};
  for (const Color& c : colors) {
    const QColor got = QrScoreboardTab::teamColor(QString::fromLatin1(c.text));
    EXPECT_EQ(got, c.color) << c.text;
    EXPECT_EQ(got.alpha(), 255) << c.text;
  }
  // The management's teams keep their own fallback.
  EXPECT_EQ(qrTeamColor(QStringLiteral("red")), QColor(0x9E, 0x9E, 0x9E));

  QrScoreboardResponse board;
  board.mode = QStringLiteral("free");
  board.isLive = true;
  board.scoreboard = {playerOf("Eva", 30), playerOf("Jan", 20), playerOf("Ota", 20),
                      playerOf("Petr", 10)};
  QrTeamScoreEntry team;
  team.sName = QStringLiteral("Lišky");
  board.teamScoreboard = {team};
  load(board);
  auto* tab = new QrScoreboardTab(&holder);
  navigator->push(tab);
  const auto& rows = tab->model()->rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[1].place, 2);
  EXPECT_EQ(rows[2].place, 3);
  EXPECT_EQ(rows[2].title, QStringLiteral("Ota Nová"));
  EXPECT_TRUE(QrScoreboardTab::medalColor(3));
  EXPECT_FALSE(QrScoreboardTab::medalColor(4));
  EXPECT_TRUE(tab->showsLiveBadge());
  // A team scoreboard without team rows is empty, whatever individual rows came with it.
  board.mode = QStringLiteral("team");
  board.teamScoreboard.clear();
  load(board);
  EXPECT_EQ(tab->message(), QStringLiteral("Scoreboard je prázdný"));
  EXPECT_FALSE(tab->showsLiveBadge());
  board.teamScoreboard = {team};
  load(board);
  ASSERT_EQ(tab->model()->rows().size(), 1);
  EXPECT_EQ(tab->model()->rows()[0].subtitle, QStringLiteral("0 členů"));
  // From the cache only the offline text.
  load(board, true);
  EXPECT_EQ(tab->message(), QStringLiteral("Scoreboard není offline dostupný"));
  EXPECT_TRUE(tab->model()->rows().isEmpty());
}

}  // namespace
