// The multiplayer labels: result texts, the variant read from a board state up to where it stops
// reading, and the session list's filter with the user's turn first.

#include <gtest/gtest.h>

#include "models/multiplayer/multiplayer_game_labels.h"

namespace multiplayer_labels_test {

// A code without its own text, such as "checkmate", and a missing result share the general label,
// so a new code still shows something readable.
TEST(MultiplayerGameLabelsTest, ResultCodesAndUnknownOnes) {
  EXPECT_EQ(multiplayerResultLabel(QStringLiteral("white_wins")), QStringLiteral("Vyhráli bílí"));
  EXPECT_EQ(multiplayerResultLabel(QStringLiteral("sheep_win")), QStringLiteral("Vyhrály ovce"));
  EXPECT_EQ(multiplayerResultLabel(QStringLiteral("draw")), QStringLiteral("Remíza"));
  EXPECT_EQ(multiplayerResultLabel(QStringLiteral("abandoned")), QStringLiteral("Hra opuštěna"));
  EXPECT_EQ(multiplayerResultLabel(QStringLiteral("checkmate")), QStringLiteral("Hra skončila"));
  EXPECT_EQ(multiplayerResultLabel(std::nullopt), QStringLiteral("Hra skončila"));
}

// A side named by its number says who played it; a draw, no winner or a winner without a seat
// names nobody.
TEST(MultiplayerGameLabelsTest, TheResultNamesTheWinner) {
  // One session serves all the rows, and each row overwrites its result and its winner, so nothing
  // carries over from the row before.
  GameSession session;
  GameParticipant jana, eva;
  jana.nPersonId = 7;
  jana.sDisplayName = QStringLiteral("Jana");
  eva.nPersonId = 8;
  eva.sDisplayName = QStringLiteral("Eva");
  session.participants = {jana, eva};
  struct Row {
    const char* result;
    std::optional<qint64> winner;
    const char* text;
  };
  // The winner is looked up by nPersonId among the participants: 8 finds Eva and adds her name in
  // brackets. Nobody has the id 99, so that row keeps the plain label.
  const Row rows[] = {{"player1_wins", 7, "Vyhrál hráč 1 (Jana)"},
                      {"player2_wins", 8, "Vyhrál hráč 2 (Eva)"},
                      {"white_wins", 8, "Vyhráli bílí (Eva)"},
                      {"draw", std::nullopt, "Remíza"},
                      {"player1_wins", 99, "Vyhrál hráč 1"}};
  for (const Row& row : rows) {
    session.sResult = QString::fromLatin1(row.result);
    session.nWinnerId = row.winner;
    EXPECT_EQ(multiplayerResultText(session), QString::fromUtf8(row.text)) << row.result;
  }
}

TEST(MultiplayerGameLabelsTest, VariantsReadUntilTheFirstBadValue) {
  struct Row {
    const char* type;
    std::optional<QString> state;
    std::optional<QString> label;
  };
  // For piskvorky the size is read before win_count, and reading stops at the first bad value.
  // With "size" as text, the good win_count of 4 is not used either and both defaults stay, 15 and
  // 5. With "win_count" as text, the size of 19 already read is kept. The dama types give their
  // fixed label even for an unreadable state, and chess has no variant label at all.
  const Row rows[] = {
      {"piskvorky", QStringLiteral(R"({"size":19,"win_count":4})"), "19×19, výhra za 4"},
      {"piskvorky", std::nullopt, "15×15, výhra za 5"},
      {"piskvorky", QStringLiteral("not json"), "15×15, výhra za 5"},
      {"piskvorky", QStringLiteral("[19]"), "15×15, výhra za 5"},
      {"piskvorky", QStringLiteral(R"({"size":"19","win_count":4})"), "15×15, výhra za 5"},
      {"piskvorky", QStringLiteral(R"({"size":19,"win_count":"4"})"), "19×19, výhra za 5"},
      {"piskvorky", QStringLiteral(R"({"size":13.7})"), "13×13, výhra za 5"},
      {"prsi", QStringLiteral(R"({"deckSize":52})"), "52 karet"},
      {"prsi", std::nullopt, "32 karet"},
      {"dama", QStringLiteral("x"), "10×10"},
      {"dama_czech", std::nullopt, "8×8"},
      {"chess", QStringLiteral(R"({"size":8})"), std::nullopt},
  };
  for (const Row& row : rows) {
    // Several rows share a type, so the state is what identifies the failing one.
    SCOPED_TRACE(row.state.value_or(QStringLiteral("none")).toStdString());
    EXPECT_EQ(multiplayerGameVariantLabel(QString::fromLatin1(row.type), row.state), row.label);
  }
}

TEST(MultiplayerGameLabelsTest, FilterKeepsTheMatchingSessionsMyTurnFirst) {
  auto session = [](qint64 id, bool myTurn, const char* status, const char* type) {
    GameSession s;
    s.nId = id;
    s.bIsMyTurn = myTurn;
    s.sStatus = QString::fromLatin1(status);
    s.sGameType = QString::fromLatin1(type);
    return s;
  };
  // Turns and statuses are mixed so that neither filter alone gives the input order back.
  const QList<GameSession> all = {
      session(1, true, "active", "chess"), session(2, false, "finished", "chess"),
      session(3, true, "finished", "uno"), session(4, false, "active", "uno")};
  auto ids = [](const QList<GameSession>& list) {
    QList<qint64> out;
    for (const GameSession& s : list) out << s.nId;
    return out;
  };
  // The user's turn comes first, and inside each group the input order stays: 1 and 3, then 2 and
  // 4.
  EXPECT_EQ(ids(filterMultiplayerSessions(all, std::nullopt, std::nullopt)),
            (QList<qint64>{1, 3, 2, 4}));
  // Sorting applies to what the filter keeps: of 2 and 3 it puts 3 first, as it is the user's turn
  // there.
  EXPECT_EQ(ids(filterMultiplayerSessions(all, std::nullopt, QStringLiteral("finished"))),
            (QList<qint64>{3, 2}));
  EXPECT_EQ(ids(filterMultiplayerSessions(all, QStringLiteral("chess"), QStringLiteral("active"))),
            (QList<qint64>{1}));
  // Filtering gives a new list and leaves the order of the one passed in untouched.
  EXPECT_EQ(ids(all), (QList<qint64>{1, 2, 3, 4}));
}

}  // namespace multiplayer_labels_test
