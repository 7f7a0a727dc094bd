#pragma once
// What the stand-in's card games share: suited cards travel as [rank, suit] with the suits "S",
// "K", "L", "Z", decks are shuffled from the session's random source, and the seats are
// "player1", "player2", … in turn order, the state naming whose turn it is in "toAct".

#include <QRandomGenerator>
#include <QStringList>
#include <string>
#include <vector>

#include "devserver/dev_store.h"

namespace devserver::games::cards {

inline const std::vector<std::string>& suits() {
  static const std::vector<std::string> all = {"S", "K", "L", "Z"};
  return all;
}

// One card of each rank in each suit, shuffled (Fisher–Yates on the given source).
inline Json shuffledDeck(const std::vector<std::string>& ranks, QRandomGenerator& random) {
  std::vector<Json> deck;
  for (const std::string& suit : suits()) {
    for (const std::string& rank : ranks) deck.push_back(Json::array({rank, suit}));
  }
  for (size_t i = deck.size(); i > 1; --i) {
    const size_t j = random.bounded(static_cast<quint32>(i));
    std::swap(deck[i - 1], deck[j]);
  }
  return Json(deck);
}

// Takes the top card (the list's end) off a pile.
inline Json takeTop(Json& pile) {
  Json card = pile.back();
  pile.erase(pile.end() - 1);
  return card;
}

inline std::string seatName(int seat) { return "player" + std::to_string(seat + 1); }

// The seat a role names; -1 for anything else.
inline int seatOf(const Json& role) {
  if (!role.is_string() || role.get<std::string>().rfind("player", 0) != 0) return -1;
  return QString::fromStdString(role.get<std::string>().substr(6)).toInt() - 1;
}

inline QStringList seatRoles(int players) {
  QStringList out;
  for (int i = 0; i < players; ++i) out << QString::fromStdString(seatName(i));
  return out;
}

// The seat to play, -1 when nobody is (the game is over).
inline int seatToAct(const Json& state) { return seatOf(state.value("toAct", Json(""))); }

}  // namespace devserver::games::cards
