// The stand-in's poker showdowns against pokersolver (tests/peers): over seeded deals played to
// the river, the winners and split pots are the peer's; all-ins of different sizes pay each side
// pot to the best hand among those who paid into it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <map>
#include <memory>

#include "devserver/games/game_referee.h"

namespace stand_in_poker_showdown_test {

using devserver::Json;
using devserver::games::GameReferee;
using devserver::games::refereeFor;

QString peersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// "10" → "T"; S, K, L, Z → h, d, c, s.
QString solverCard(const Json& card) {
  const std::string rank = card[0].get<std::string>();
  const std::string suit = card[1].get<std::string>();
  const char* suits = suit == "S" ? "h" : suit == "K" ? "d" : suit == "L" ? "c" : "s";
  return QString::fromStdString(rank == "10" ? "T" : rank) + QLatin1String(suits);
}

// The peer's winners (indices into each showdown's hands), in one run of node.
std::optional<QList<QList<int>>> peerWinners(const QJsonArray& showdowns) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(peersDir() + QStringLiteral("/node_modules/pokersolver/package.json"))) {
    ADD_FAILURE() << "pokersolver is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  process.setWorkingDirectory(peersDir());
  process.start(node, {QStringLiteral("poker_winners.js")});
  process.write(QJsonDocument(showdowns).toJson(QJsonDocument::Compact));
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  QList<QList<int>> out;
  for (const QJsonValue& answer :
       QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
    QList<int> winners;
    for (const QJsonValue& i : answer.toArray()) winners << i.toInt();
    out << winners;
  }
  return out;
}

std::string seat(int i) { return "player" + std::to_string(i + 1); }

struct Table {
  std::unique_ptr<GameReferee> poker = refereeFor(QStringLiteral("poker"));
  QRandomGenerator random;
  Json state;
  Table(int players, quint32 seed) : random(seed) {
    state = poker->initialState(Json{{"buyIn", 1000}}, players, random);
  }
  int toAct() const { return state["toAct"].get<std::string>().back() - '1'; }
  bool play(const QString& move) { return !poker->apply(state, toAct(), move, random); }
};

// The seven cards of a shown hand, in the peer's notation.
QJsonArray sevenOf(const Json& lastHand, const std::string& who) {
  QJsonArray seven;
  for (const Json& card : lastHand["shown"][who]) seven << solverCard(card);
  for (const Json& card : lastHand["community"]) seven << solverCard(card);
  return seven;
}

TEST(StandInPokerShowdown, WinnersAndSplitPotsAreThePeers) {
  struct Deal {
    int players;
    quint32 seed;
  };
  QList<Deal> deals;
  for (quint32 seed = 1; seed <= 60; ++seed) deals << Deal{2 + static_cast<int>(seed % 5), seed};
  QJsonArray showdowns;
  QList<QStringList> expectedWinners;  // the referee's, by seat name
  QList<QStringList> seatsShown;
  for (const Deal& deal : deals) {
    Table t(deal.players, deal.seed);
    // Everyone calls or checks to the river: one pot, every hand shown.
    for (int guard = 0; guard < 100 && t.state["handNumber"] == 1; ++guard) {
      const bool owes = t.poker->legalMoves(t.state, t.toAct()).contains(QStringLiteral("call"));
      ASSERT_TRUE(t.play(owes ? QStringLiteral("call") : QStringLiteral("check")));
    }
    const Json& last = t.state["lastHand"];
    ASSERT_TRUE(last.is_object()) << deal.seed;
    ASSERT_EQ(last["shown"].size(), static_cast<size_t>(deal.players)) << deal.seed;
    QJsonArray hands;
    QStringList shown;
    for (int i = 0; i < deal.players; ++i) {
      hands << sevenOf(last, seat(i));
      shown << QString::fromStdString(seat(i));
    }
    showdowns << hands;
    seatsShown << shown;
    QStringList winners;
    for (const Json& w : last["winners"]) winners << QString::fromStdString(w.get<std::string>());
    winners.sort();
    expectedWinners << winners;
    // A split pot is shared evenly (the odd chip aside).
    const qint64 pot = static_cast<qint64>(deal.players) * 20;
    for (const Json& w : last["winners"]) {
      const qint64 won = last["won"][w.get<std::string>()].get<qint64>();
      EXPECT_LE(std::abs(won - pot / static_cast<qint64>(winners.size())), 1) << deal.seed;
    }
  }
  const std::optional<QList<QList<int>>> peer = peerWinners(showdowns);
  ASSERT_TRUE(peer);
  ASSERT_EQ(peer->size(), deals.size());
  for (qsizetype d = 0; d < deals.size(); ++d) {
    QStringList winners;
    for (const int i : peer->at(d)) winners << seatsShown[d][i];
    winners.sort();
    EXPECT_EQ(winners, expectedWinners[d]) << "seed " << deals[d].seed;
  }
}

TEST(StandInPokerShowdown, SidePotsOfAllInsGoToTheBestHandAmongThoseWhoPaidIn) {
  for (quint32 seed = 1; seed <= 25; ++seed) {
    Table t(3, seed);  // dealer player1, blinds 10 and 20 from player2 and player3
    t.state["stacks"] = Json{{"player1", 50}, {"player2", 90}, {"player3", 280}};
    ASSERT_EQ(t.toAct(), 0);
    ASSERT_TRUE(t.play(QStringLiteral("raise:50")));
    ASSERT_TRUE(t.play(QStringLiteral("raise:100")));
    ASSERT_TRUE(t.play(QStringLiteral("raise:300")));
    const Json& last = t.state["lastHand"];
    ASSERT_TRUE(last.is_object() && last["handNumber"] == 1) << seed;
    // Pots: 150 among all three, 100 between the two larger, 200 back to the largest.
    const QList<std::pair<qint64, QList<int>>> pots = {{150, {0, 1, 2}}, {100, {1, 2}}, {200, {2}}};
    QJsonArray showdowns;
    for (const auto& [chips, eligible] : pots) {
      QJsonArray hands;
      for (const int i : eligible) hands << sevenOf(last, seat(i));
      showdowns << hands;
    }
    const std::optional<QList<QList<int>>> peer = peerWinners(showdowns);
    ASSERT_TRUE(peer);
    std::map<std::string, qint64> expected;
    for (qsizetype p = 0; p < pots.size(); ++p) {
      const QList<int>& takers = peer->at(p);
      for (const int k : takers)
        expected[seat(pots[p].second[k])] += pots[p].first / static_cast<qint64>(takers.size());
    }
    for (int i = 0; i < 3; ++i) {
      const qint64 won = last["won"].value(seat(i), qint64{0});
      EXPECT_LE(std::abs(won - expected[seat(i)]), 1) << "seed " << seed << " " << seat(i);
    }
  }
}

}  // namespace stand_in_poker_showdown_test
