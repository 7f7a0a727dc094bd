#pragma once
// Picture bingo: a square card of pictures and a deck of every card picture plus a few decoys.
// One picture at a time is drawn and stays up for the variant's draw time; a tap on the cell that
// shows it marks the cell and draws the next at once. A card picture whose time runs out goes to
// the deck's end, a decoy is dropped, so the deck cannot run dry before the win. Easy and medium
// are won by a full row, column or diagonal, hard by the full card.
//
// Cell i is row i / n, column i % n, from the top left.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/variant_table.h"

class GameRandom;

enum class BingoVariant { easy, medium, hard };

struct BingoVariantInfo {
  const char* id;
  int gridSize;
  int drawSeconds;
  bool fullCard;
};

template <>
struct arcade_variants::Table<BingoVariant> {
  static constexpr BingoVariantInfo kRows[] = {
      {"easy", 3, 5, false},
      {"medium", 4, 4, false},
      {"hard", 4, 3, true},
  };
};

class GameBingoLogic {
 public:
  static constexpr int kMinimumPictures = 16;

  // A new game over `files` (at least n² of them; from the class's generator unless one is given,
  // which lives as long as the game): the card is the first n² of the shuffled files, the decoys
  // the next min(n² / 2, the rest), the deck the card and decoys shuffled again; the first
  // picture is drawn.
  static GameBingoLogic create(BingoVariant variant, const QStringList& files);
  static GameBingoLogic create(BingoVariant variant, const QStringList& files, GameRandom& random);
  // A game of a given card and deck, its first picture drawn.
  GameBingoLogic(BingoVariant variant, QStringList card, QStringList deck);

  BingoVariant variant() const { return _variant; }
  int gridSize() const { return arcade_variants::infoOf(_variant).gridSize; }
  const QStringList& card() const { return _card; }
  const QStringList& deck() const { return _deck; }
  const QSet<int>& marked() const { return _marked; }
  int errors() const { return _errors; }
  bool isWon() const { return _won; }
  const std::optional<QString>& currentDraw() const { return _currentDraw; }
  int drawCountdown() const { return _countdown; }

  // A tap: marks the drawn picture's cell (true) and draws the next with its full time; a tap on
  // another unmarked cell is an error and the draw stays. A marked cell, a won game or nothing
  // drawn: false, no error.
  bool tapCell(int cell);
  // The drawn picture's time is up: a card picture not yet marked goes to the deck's end, a decoy
  // is dropped; the next is drawn.
  void advanceDraw();
  // One second of the draw's countdown; at its end the next picture is drawn and the countdown
  // starts again. True when a new picture was drawn.
  bool tickDraw();

  // max(0, 1000 − 30 errors − 2 seconds).
  qint64 score(qint64 elapsedSeconds) const;

 private:
  void _drawNext();
  void _checkWin();
  BingoVariant _variant;
  QStringList _card;
  QStringList _deck;
  QSet<int> _marked;
  int _errors = 0;
  bool _won = false;
  std::optional<QString> _currentDraw;
  int _countdown = 0;
};
