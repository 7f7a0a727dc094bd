/*
 * Runs a bingo round in which the deck, the current draw and the set of marked cells change
 * together. A correct tap marks a cell, tests for a win and only then draws; a countdown that runs
 * out puts an unmarked card picture back before drawing. Once won, taps and ticks change nothing.
 */
#include "game_logic/arcade/bingo/bingo_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

GameBingoLogic GameBingoLogic::create(BingoVariant variant, const QStringList& files) {
  return create(variant, files, GameRandom::forClass(u"bingo"));
}

GameBingoLogic GameBingoLogic::create(BingoVariant variant, const QStringList& files,
                                      GameRandom& random) {
  const int n = arcade_variants::infoOf(variant).gridSize;
  const qsizetype cells = qsizetype(n) * n;
  QStringList shuffled = files;
  random.shuffle(shuffled);
  const QStringList card = shuffled.mid(0, cells);
  // With 20 files, a 3 by 3 card gets min(4, 11) = 4 decoys and a 4 by 4 card gets min(8, 4) = 4.
  // The outer max stops a list shorter than the card from giving a negative count.
  const qsizetype decoys = std::max<qsizetype>(0, std::min(cells / 2, shuffled.size() - cells));
  QStringList deck = card + shuffled.mid(cells, decoys);
  random.shuffle(deck);
  return GameBingoLogic(variant, card, deck);
}

GameBingoLogic::GameBingoLogic(BingoVariant variant, QStringList card, QStringList deck)
    : _variant(variant), _card(std::move(card)), _deck(std::move(deck)) {
  _drawNext();
}

void GameBingoLogic::_drawNext() {
  _countdown = arcade_variants::infoOf(_variant).drawSeconds;
  if (_deck.isEmpty()) {
    _currentDraw.reset();
    return;
  }
  _currentDraw = _deck.takeFirst();
}

void GameBingoLogic::_checkWin() {
  const int n = gridSize();
  if (arcade_variants::infoOf(_variant).fullCard) {
    // The set holds distinct cells inside the card, so its size alone shows whether the card is
    // full.
    _won = _marked.size() == n * n;
    return;
  }
  bool diagonal = true, antiDiagonal = true;
  for (int r = 0; r < n; ++r) {
    bool row = true, column = true;
    for (int i = 0; i < n; ++i) {
      row = row && _marked.contains(r * n + i);
      column = column && _marked.contains(i * n + r);
    }
    if (row || column) _won = true;
    diagonal = diagonal && _marked.contains(r * n + r);
    // For n = 3 this visits cells 2, 4 and 6, and the line above visits 0, 4 and 8.
    antiDiagonal = antiDiagonal && _marked.contains(r * n + n - 1 - r);
  }
  if (diagonal || antiDiagonal) _won = true;
}

bool GameBingoLogic::tapCell(int cell) {
  if (_won || !_currentDraw || cell < 0 || cell >= _card.size()) return false;
  if (_marked.contains(cell)) return false;
  if (_card[cell] != *_currentDraw) {
    ++_errors;
    return false;
  }
  _marked.insert(cell);
  _checkWin();
  if (!_won) _drawNext();
  return true;
}

void GameBingoLogic::advanceDraw() {
  if (_won) return;
  if (_currentDraw) {
    const qsizetype index = _card.indexOf(*_currentDraw);
    // Putting the picture back must precede the draw: if it is the last one left, it is drawn
    // again instead of leaving nothing to draw.
    if (index >= 0 && !_marked.contains(int(index))) _deck << *_currentDraw;
  }
  _drawNext();
}

bool GameBingoLogic::tickDraw() {
  if (_won) return false;
  --_countdown;
  // A draw time of 3 gives false on two ticks, and the third draws.
  if (_countdown >= 1) return false;
  advanceDraw();
  return true;
}

qint64 GameBingoLogic::score(qint64 elapsedSeconds) const {
  // 3 errors and 120 seconds give 1000 - 90 - 240 = 670.
  return std::max<qint64>(0, 1000 - 30 * qint64(_errors) - 2 * elapsedSeconds);
}
