#pragma once
// Anagram: the letters of a hidden Czech word lie shuffled in a pool; the player moves them, in
// order, into an answer and confirms a full answer. A right answer wins; a wrong one sends every
// letter back to a reshuffled pool, with no limit on tries. The score falls with the time taken.
//
// Letters are Unicode code points (a letter beyond the basic plane stays one letter), and a word
// delivered with a separate combining acute, caron or ring after a Czech base letter is merged
// into the composed letter, so the pool never shows a loose accent. Only those fifteen pairs are
// merged: "a" followed by a combining diaeresis stays two letters.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

struct AnagramVariant {
  QString id;
  QString label;
  int minLength = 0;
  int maxLength = 0;
  bool daily = false;

  // The four variants in order: daily, easy, medium, hard.
  static const QList<AnagramVariant>& all();
  // The variant of `id`; easy for an id that names none.
  static const AnagramVariant& byId(const QString& id);
};

class AnagramGame {
 public:
  AnagramGame() = default;
  // A new game of the word: its letters shuffled so that the pool does not spell it (unless five
  // shuffles in a row did).
  static AnagramGame newGame(const QString& word, const AnagramVariant& variant);

  // Trimmed, lower case, with the Czech base + combining-mark pairs composed.
  static QString normalizeWord(const QString& word);
  // One text per code point.
  static QStringList splitLetters(const QString& text);

  const QString& target() const { return _target; }
  const QStringList& pool() const { return _pool; }
  const QStringList& answer() const { return _answer; }
  const AnagramVariant& variant() const { return _variant; }
  qint64 elapsedSeconds() const { return _elapsed; }
  bool isFinished() const { return _finished; }
  bool isWon() const { return _won; }
  // The number of letters of the target word.
  int wordLength() const { return int(splitLetters(_target).size()); }
  bool answerIsFull() const { return _answer.size() == wordLength(); }

  void tick() { ++_elapsed; }
  void setElapsedSeconds(qint64 seconds) { _elapsed = seconds; }
  void tapFromPool(int index);
  void tapFromAnswer(int index);
  // Every answer letter back to the end of the pool, first to last.
  void clearAnswer();
  void reshufflePool();
  // Whether the answer spells the word; a wrong answer goes back into a reshuffled pool.
  bool submit();
  // 0 unless won; else 200 × letters − 2 × seconds, held in [50, 200 × letters].
  int computeScore() const;

  QString toJson() const;
  // Fails with ArcadeRestoreError on a text of another shape, or letters that are not the word's.
  static AnagramGame fromJson(const QString& text);

 private:
  QString _target;
  QStringList _pool;
  QStringList _answer;
  AnagramVariant _variant;
  qint64 _elapsed = 0;
  bool _finished = false;
  bool _won = false;
};
