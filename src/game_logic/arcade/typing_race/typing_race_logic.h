#pragma once
// Typing race: words shown one at a time; each submitted text counts as right or wrong and the
// next word follows. Case does not matter, every other difference does (a missing or another
// accent makes the word wrong). A right word is worth 10 points and a wrong one costs 1.

#include <QString>
#include <QStringList>
#include <optional>

struct TypingRaceVariant {
  QString id;
  QString labelCs;
  QString labelEn;
  int minLength = 0;
  int maxLength = 0;
  int seconds = 0;

  static const QList<TypingRaceVariant>& all();
  // The variant of `id`, or none.
  static std::optional<TypingRaceVariant> byId(const QString& id);
};

class TypingRaceGame {
 public:
  explicit TypingRaceGame(QStringList words = {}) : _words(std::move(words)) {}

  const QStringList& words() const { return _words; }
  int currentIndex() const { return _index; }
  std::optional<QString> currentWord() const;
  bool isExhausted() const { return _index >= _words.size(); }
  int correct() const { return _correct; }
  int wrong() const { return _wrong; }

  // False and nothing changes without a current word; else whether the text (trimmed) is the
  // word, and the race moves on either way.
  bool submitWord(const QString& typed);
  // Right words per minute over `seconds`, rounded half away from zero; 0 for 0 seconds.
  int wpm(qint64 seconds) const;
  // Right words of the submitted ones in percent, rounded; 100 before any word.
  int accuracyPercent() const;
  int score() const { return 10 * _correct - _wrong; }

 private:
  QStringList _words;
  int _index = 0;
  int _correct = 0;
  int _wrong = 0;
};
