#pragma once
// Memory pairs: a grid of face-down cards, every picture on exactly two. A move turns two cards;
// a pair that matches stays open, one that does not waits open until it is turned back. The state
// is a plain value, read and written as its JSON text; a text that does not read (a wrong type, a
// size or index out of range, a pair that is no pair) fails with ArcadeRestoreError.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

enum class PexesoVariant { easy, medium, hard };

struct PexesoVariantInfo {
  const char* id;
  int pairs;
  int columns;
  int rows;
};
const PexesoVariantInfo& pexesoVariantInfo(PexesoVariant variant);
// The variant named `id`; easy for a name it does not know.
PexesoVariant pexesoVariantFromId(const QString& id);

enum class PexesoFlipResult { invalid, matched, noMatch };

struct PexesoCard {
  int id = 0;
  int pairId = 0;
  QString imageFile;
  bool isFaceUp = false;
  bool isMatched = false;
  bool operator==(const PexesoCard&) const = default;
};

struct PexesoState {
  PexesoVariant variant = PexesoVariant::easy;
  QList<PexesoCard> cards;  // grid order, row by row
  int moves = 0;
  std::optional<int> firstFlippedIndex;
  bool isAwaitingFlipBack = false;

  // A new game: up to the variant's pair count of the pictures, shuffled, two cards each.
  static PexesoState create(PexesoVariant variant, const QStringList& imageFiles);
  PexesoFlipResult flipCard(int index);
  void resetUnmatched();
  bool isGameOver() const;
  // max(0, 500·p − 20·max(0, moves − p) − seconds), p the variant's pair count.
  qint64 computeScore(qint64 elapsedSeconds) const;
  // The distinct pictures of the cards in card order.
  QStringList imageFiles() const;

  QString toJson() const;
  // A state saved while a non-matching pair waited to be turned back comes back with that pair
  // face down, as the wait would have left it, so the game takes flips again.
  static PexesoState fromJson(const QString& text);

  bool operator==(const PexesoState&) const = default;
};
