#pragma once
// Word lottery: Czech letters drawn from a weighted bag of 127 tiles, without replacement; the
// player makes words of at least three letters from them before the time runs out. Here only the
// letters are checked (each drawn tile once per word, any tile again in another word); whether a
// word is a real one is the server's verdict. A character is one code point, so a letter beyond
// the basic plane counts once, and no byte or code unit is ever compared.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

class GameRandom;

struct WordLotteryVariant {
  QString id;
  QString label;  // "7 písmen / 2 min"
  int letterCount = 0;
  int seconds = 0;

  static const QList<WordLotteryVariant>& all();
  // The variant of `id`; "9_3min" for an id that names none.
  static const WordLotteryVariant& byId(const QString& id);
  // The part of the label before " / ": "7 písmen".
  QString shortLabel() const;
};

class WordLotteryGame {
 public:
  WordLotteryGame() = default;
  static WordLotteryGame newGame(const WordLotteryVariant& variant);

  // The bag: each letter with its number of tiles, in bag order (37 letters, 127 tiles).
  static const QList<QPair<QString, int>>& bag();
  // The first `count` tiles of the shuffled bag.
  static QStringList drawLetters(int count, GameRandom& random);
  // A word's points: 1 for three letters, its length − 2 for a longer one.
  static int wordPoints(const QString& word);

  const QStringList& letters() const { return _letters; }
  const QStringList& foundWords() const { return _found; }
  int totalSeconds() const { return _total; }
  int remainingSeconds() const { return _remaining; }
  void setRemainingSeconds(int seconds) { _remaining = seconds; }

  // None when the word (trimmed, upper case) was added; else the refusal.
  std::optional<QString> addWord(const QString& input);
  bool canFormWord(const QString& word) const;
  void removeWord(const QString& word) { _found.removeOne(word); }
  int clientScore() const;

  QString toJson() const;
  // Fails with ArcadeRestoreError on a text of another shape or values out of range.
  static WordLotteryGame fromJson(const QString& text);

  // For tests and the screens' pictures: a game of these letters.
  static WordLotteryGame withLetters(QStringList letters, int seconds);

 private:
  QStringList _letters;
  QStringList _found;
  int _total = 0;
  int _remaining = 0;
};
