// The multiplayer game registry: its thirteen entries in their order with every column, the
// lookups' answers for an unknown game, the setup rule and the least views that stand for boards.

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "l10n/app_localizations.h"
#include "widgets/multiplayer/boards/multiplayer_boards.h"
#include "widgets/multiplayer/game_type_registry.h"

namespace game_type_registry_test {

// These tests hold the game registry to a table of expected rows and check how its lookups answer
// for an id it does not know. The first test walks registry and table side by side, switching the
// locale before each label check, and then builds every entry's board from a numbered session. The
// second covers the fallbacks and the setup rule, which depends on both game type and session
// status. The locale is shared by the whole process and both tests leave it on English, so the
// teardown puts Czech back.
class GameTypeRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(GameTypeRegistryTest, ThirteenEntriesInOrderWithTheirColumns) {
  struct Row {
    const char* id;
    const char* cs;
    const char* en;
    const char* icon;
    int maxOpponents;
    bool needsSetup;
    bool ownSubmitIndicator;
    int refreshMs;
  };
  // Rows are matched by index and not looked up by id, so moving a registry entry fails here even
  // when its columns are right.
  const Row rows[] = {
      {"chess", "Šachy", "Chess", "grid_on", 1, false, false, 15000},
      {"piskvorky", "Piškvorky", "Gomoku", "circle_outlined", 1, false, false, 15000},
      {"battleship", "Lodě", "Battleship", "water", 1, true, false, 15000},
      {"reversi", "Reversi", "Reversi", "contrast", 1, false, false, 15000},
      {"dama", "Dáma", "Draughts", "grid_4x4", 1, false, false, 15000},
      {"dama_czech", "Česká dáma", "Czech draughts", "grid_4x4", 1, false, false, 15000},
      {"mlyn", "Mlýn", "Nine Men's Morris", "hexagon_outlined", 1, false, false, 15000},
      {"vlci_ovce", "Vlci a ovce", "Wolves and Sheep", "pets", 1, false, false, 15000},
      {"logik", "Logik", "Logik", "password", 1, true, false, 15000},
      {"clovece_nezlob_se", "Člověče, nezlob se!", "Ludo", "casino", 3, false, true, 15000},
      {"prsi", "Prší", "Prší", "style", 6, false, false, 15000},
      {"uno", "Uno", "Uno", "filter_none", 7, false, false, 15000},
      {"poker", "Poker", "Poker", "toll", 7, false, false, 3000},
  };
  const QList<GameTypeInfo>& registry = gameTypeRegistry();
  // This has to be an assertion that stops the test: with more entries than rows, the loop below
  // would read past the end of the array.
  ASSERT_EQ(registry.size(), std::size(rows));
  for (qsizetype i = 0; i < registry.size(); ++i) {
    const Row& row = rows[i];
    const GameTypeInfo& info = registry[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(info.id, QString::fromUtf8(row.id));
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EXPECT_EQ(gameTypeLabel(AppLocalizations::of(), info.id), QString::fromUtf8(row.cs));
    AppLocalizations::setLocale(QStringLiteral("en"));
    EXPECT_EQ(gameTypeLabel(AppLocalizations::of(), info.id), QString::fromUtf8(row.en));
    EXPECT_EQ(gameTypeIcon(info.id), QString::fromUtf8(row.icon));
    EXPECT_EQ(gameTypeMaxOpponents(info.id), row.maxOpponents);
    EXPECT_EQ(info.needsSetup, row.needsSetup);
    // The flag and the builder must agree: a game that needs setup without a builder, or a builder
    // without the flag, fails here.
    EXPECT_EQ(static_cast<bool>(info.setupBuilder), row.needsSetup);
    EXPECT_EQ(info.ownSubmitIndicator, row.ownSubmitIndicator);
    EXPECT_EQ(info.refreshInterval.count(), row.refreshMs);

    // A game with its own board gets it; the others' least view names the game and belongs to
    // the session it was given.
    GameBoardParams params;
    // Each entry gets its own session number, 40 for chess up to 52 for poker, so a view that
    // ignored its parameters could not pass by chance.
    params.session.nId = 40 + i;
    std::unique_ptr<QWidget> board(info.boardBuilder(params));
    if (multiplayerBoardBuilder(info.id)) {
      EXPECT_TRUE(dynamic_cast<GameBoardView*>(board.get())) << row.id;
      continue;
    }
    auto* label = qobject_cast<QLabel*>(board.get());
    ASSERT_TRUE(label);
    // The locale is still English from the label check above, which is why the view's text is
    // compared with the English column.
    EXPECT_EQ(label->text(), QString::fromUtf8(row.en));
    EXPECT_EQ(label->property("sessionId").toLongLong(), 40 + i);
  }
}

TEST_F(GameTypeRegistryTest, UnknownGamesAndTheSetupRule) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(gameTypeLabel(AppLocalizations::of(), QStringLiteral("go")), QStringLiteral("go"));
  EXPECT_EQ(gameTypeLabel(AppLocalizations::of(), QStringLiteral("clovece_nezlob_se")),
            QStringLiteral("Ludo"));
  EXPECT_EQ(gameTypeIcon(QStringLiteral("go")), QStringLiteral("sports_esports"));
  EXPECT_EQ(gameTypeMaxOpponents(QStringLiteral("go")), 1);
  EXPECT_EQ(gameTypeInfo(QStringLiteral("go")), nullptr);

  // Setup needs both a game that has it and the status "setup": battleship passes in "setup" but
  // not in "active", chess has no setup in either, and an unknown type answers false.
  struct Row {
    const char* type;
    const char* status;
    bool needsSetup;
  };
  const Row rows[] = {
      {"battleship", "setup", true},   {"logik", "setup", true}, {"chess", "setup", false},
      {"battleship", "active", false}, {"go", "setup", false},
  };
  for (const Row& row : rows) {
    GameSession session;
    session.sGameType = QString::fromLatin1(row.type);
    session.sStatus = QString::fromLatin1(row.status);
    EXPECT_EQ(multiplayerSessionNeedsSetup(session), row.needsSetup)
        << row.type << " " << row.status;
  }
}

}  // namespace game_type_registry_test
