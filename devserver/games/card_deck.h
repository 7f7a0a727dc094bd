#pragma once
// The suited cards of the stand-in's card games: a card travels as [rank, suit], suits "S", "K",
// "L", "Z"; decks are shuffled from the session's random source.

#include <QRandomGenerator>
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

}  // namespace devserver::games::cards
