/*
 * Builds a game from a variant with one random colour or a given sequence, then runs on two calls.
 * checkInput compares each tap with the sequence at _inputIndex; after it answers roundComplete
 * the caller uses advanceRound, which rewinds the index and appends a colour. The score follows
 * the length of the sequence, so a finished round counts only once the next colour is added.
 */
#include "game_logic/arcade/simon_says/simon_says_logic.h"

#include "game_logic/arcade/game_random.h"

const QList<SimonSaysVariant>& SimonSaysVariant::all() {
  static const QList<SimonSaysVariant> variants = {
      {"easy", "Začátečník — 4 barvy, pomalu", 4, 800, 400},
      {"normal", "Pokročilý — 4 barvy, středně", 4, 500, 250},
      {"hard", "Expert — 6 barev, rychle", 6, 300, 150},
  };
  return variants;
}

const SimonSaysVariant& SimonSaysVariant::byId(const QString& id) {
  for (const SimonSaysVariant& variant : all())
    if (id == QLatin1String(variant.id)) return variant;
  return all()[1];
}

const QList<SimonSaysColor>& simonSaysColors() {
  static const QList<SimonSaysColor> colors = {
      {0xE53935, 262}, {0x43A047, 330}, {0x1E88E5, 392},
      {0xFDD835, 523}, {0x8E24AA, 440}, {0xFF6F00, 349},
  };
  return colors;
}

SimonSaysLogic SimonSaysLogic::newGame(const SimonSaysVariant& variant) {
  SimonSaysLogic logic;
  // Pointing at the entry of the static list instead of the argument lets the game outlive the
  // caller's variant.
  logic._variant = &SimonSaysVariant::byId(QLatin1String(variant.id));
  logic._addColor();
  return logic;
}

SimonSaysLogic SimonSaysLogic::withSequence(const SimonSaysVariant& variant,
                                            const QList<int>& sequence) {
  SimonSaysLogic logic;
  logic._variant = &SimonSaysVariant::byId(QLatin1String(variant.id));
  // Numbers outside the variant's colours are dropped: with 4 colours, 2, 5, 0 becomes 2, 0.
  for (int color : sequence)
    if (color >= 0 && color < logic._variant->colorCount) logic._sequence << color;
  if (logic._sequence.isEmpty()) logic._addColor();
  return logic;
}

SimonCheck SimonSaysLogic::checkInput(int color) {
  if (!awaitsInput()) return SimonCheck::notAwaited;
  if (color != _sequence[_inputIndex]) {
    _over = true;
    return SimonCheck::wrong;
  }
  ++_inputIndex;
  return _inputIndex == _sequence.size() ? SimonCheck::roundComplete : SimonCheck::correct;
}

void SimonSaysLogic::advanceRound() {
  if (_over) return;
  _inputIndex = 0;
  _addColor();
}

void SimonSaysLogic::_addColor() {
  _sequence << GameRandom::forClass(u"simon_says").nextInt(_variant->colorCount);
}
