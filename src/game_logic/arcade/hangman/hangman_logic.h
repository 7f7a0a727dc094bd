#pragma once
// Hangman: a hidden word guessed letter by letter on the 26 base letters. A base letter stands for
// all its accented forms (E for E, É and Ě); a character without a base (a digit, a hyphen, Ö) is
// never needed and shows only at the end. Six wrong letters lose. The game is a plain value, read
// and written as its JSON text; a text that does not read (a wrong type, a guess that is no base
// letter or comes twice, a limit out of range, a word without a letter to guess) fails with
// ArcadeRestoreError.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

class HangmanGame {
 public:
  static constexpr int kWrongLimit = 6;

  HangmanGame() = default;
  // A new game of the word, upper-cased, with no guesses.
  static HangmanGame newGame(const QString& word);

  // The base letters A–Z with their forms, the base first.
  static const QMap<QChar, QString>& baseLetters();
  // The base of an upper-case form; none for a character outside the table.
  static std::optional<QChar> baseOf(QChar character);
  // Whether the word holds at least one character with a base, so that it can be guessed.
  static bool isPlayableWord(const QString& word);

  const QString& word() const { return _word; }
  const QList<QChar>& guessedBases() const { return _guessed; }
  int maxWrongGuesses() const { return _limit; }

  bool isBaseInWord(QChar base) const;
  int wrongGuesses() const;
  bool isWon() const;
  bool isLost() const { return wrongGuesses() >= _limit; }
  bool isFinished() const { return isWon() || isLost(); }
  bool isLetterRevealed(QChar character) const;
  // The guessed bases not in the word, alphabetically.
  QList<QChar> wrongLetters() const;

  bool canGuess(QChar base) const;
  // False and nothing changes when the letter cannot be guessed; else whether it is in the word.
  bool guess(QChar base);
  // 0 unless won; else max(0, 150 × characters − 100 × wrong − seconds / 2).
  int computeScore(qint64 seconds) const;

  QString toJson() const;
  static HangmanGame fromJson(const QString& text);

  bool operator==(const HangmanGame&) const = default;

 private:
  QString _word;
  QList<QChar> _guessed;
  int _limit = kWrongLimit;
};
