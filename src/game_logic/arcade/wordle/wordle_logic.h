#pragma once
// Wordle: six guesses to find a hidden five-letter word; each guess marks every letter as in the
// right place, in the word elsewhere, or not in it. Letters are compared folded (upper case,
// accents removed), so a target with Czech accents is found by typing plain A–Z. The game is a
// plain value, read and written as its JSON text; a text that does not read (a wrong type, a
// state outside 0–3, more than six guesses, a guess or target that is not five letters) fails with
// ArcadeRestoreError.

#include <QList>
#include <QString>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

// In order of precedence; the index is what saved games store.
enum class WordleLetterState { unknown = 0, absent = 1, present = 2, correct = 3 };

struct WordleGuess {
  QString word;  // five letters, upper case, as typed
  QList<WordleLetterState> states;
  bool operator==(const WordleGuess&) const = default;
};

class WordleGame {
 public:
  static constexpr int kLetters = 5;
  static constexpr int kGuesses = 6;

  WordleGame() = default;
  // A new game of `targetWord` (kept as given: a server word may hold accents and lower case).
  WordleGame(bool isDaily, QString targetWord)
      : _isDaily(isDaily), _target(std::move(targetWord)) {}

  // Upper case and accents removed, code unit by code unit; a letter outside the table stays
  // upper-cased.
  static QChar baseLetter(QChar letter);
  static QString baseWord(const QString& word);
  // Whether `word` folds to exactly five letters A–Z, so that the game can play it.
  static bool isPlayableTarget(const QString& word);
  // The marks of `guess` against `target`: right places first, then each other letter against the
  // leftmost unused one of the target.
  static QList<WordleLetterState> evaluate(const QString& guess, const QString& target);

  bool isDaily() const { return _isDaily; }
  const QString& targetWord() const { return _target; }
  const QList<WordleGuess>& guesses() const { return _guesses; }
  const QString& currentInput() const { return _input; }

  bool isWon() const;
  bool isLost() const { return !isWon() && _guesses.size() >= kGuesses; }
  bool isFinished() const { return isWon() || isLost(); }

  // Nothing on a finished game or with five letters typed.
  void addLetter(QChar letter);
  void deleteLetter();
  // "Slovo musí mít 5 písmen" with fewer than five letters typed; none otherwise (a finished game
  // takes no guess).
  std::optional<QString> submitGuess();
  // The best state the folded letter reached in any guess.
  WordleLetterState letterState(QChar letter) const;
  // (7 − guesses) × 100 when won, else 0.
  int computeScore() const;

  QString toJson() const;
  static WordleGame fromJson(const QString& text);

  bool operator==(const WordleGame&) const = default;

 private:
  bool _isDaily = false;
  QString _target;
  QList<WordleGuess> _guesses;
  QString _input;
};
