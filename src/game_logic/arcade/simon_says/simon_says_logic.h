#pragma once
// Simon says: the game plays a growing sequence of colours and the player repeats it. Each round
// adds one colour drawn from the variant's first 4 or 6; the first wrong colour ends the game. The
// score is 10 for every completed round.
//
// The logic judges a colour only while its round waits for one: after the round is complete (until
// the next round is added) and after a wrong colour it answers `notAwaited` and changes nothing, so
// taps that arrive late can neither read past the sequence nor end a game twice.

#include <QList>
#include <QString>

struct SimonSaysVariant {
  const char* id;
  const char* label;
  int colorCount;
  int flashMs;  // how long a colour stays lit in the playback
  int gapMs;    // the dark pause after it

  // "easy", "normal", "hard" in that order.
  static const QList<SimonSaysVariant>& all();
  // The variant of `id`; "normal" for an id it does not know.
  static const SimonSaysVariant& byId(const QString& id);
};

struct SimonSaysColor {
  unsigned rgb;
  int toneHz;
};
// The six colours by index (a four-colour variant plays 0 to 3).
const QList<SimonSaysColor>& simonSaysColors();

enum class SimonCheck { wrong, correct, roundComplete, notAwaited };

class SimonSaysLogic {
 public:
  // Round 1: a sequence of one colour.
  static SimonSaysLogic newGame(const SimonSaysVariant& variant);

  const SimonSaysVariant& variant() const { return *_variant; }
  const QList<int>& sequence() const { return _sequence; }
  int round() const { return int(_sequence.size()); }
  int inputIndex() const { return _inputIndex; }
  bool isOver() const { return _over; }
  bool awaitsInput() const { return !_over && _inputIndex < _sequence.size(); }
  int completedRounds() const { return round() - 1; }
  int score() const { return 10 * completedRounds(); }

  SimonCheck checkInput(int color);
  // The next round: one colour more, the player's input from its start. Nothing once over.
  void advanceRound();

  // For tests and render entries: a game at a known sequence.
  static SimonSaysLogic withSequence(const SimonSaysVariant& variant, const QList<int>& sequence);

 private:
  void _addColor();
  const SimonSaysVariant* _variant = nullptr;
  QList<int> _sequence;
  int _inputIndex = 0;
  bool _over = false;
};
