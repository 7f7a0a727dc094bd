/*
 * Runs a word list as a race: submitWord compares the text with the current word, counts it and
 * moves _index on, until the list is used up. The class keeps no clock; the caller measures the
 * time, passes it to wpm and ends the race when the variant's seconds are over.
 */
#include "game_logic/arcade/typing_race/typing_race_logic.h"

#include <cmath>

const QList<TypingRaceVariant>& TypingRaceVariant::all() {
  static const QList<TypingRaceVariant> variants = {
      {QStringLiteral("easy"), QStringLiteral("Lehce krátká slova"),
       QStringLiteral("Easy short words"), 3, 6, 60},
      {QStringLiteral("medium"), QStringLiteral("Středně delší slova"),
       QStringLiteral("Medium longer words"), 5, 9, 90},
      {QStringLiteral("hard"), QStringLiteral("Těžce dlouhá slova"),
       QStringLiteral("Hard long words"), 7, 15, 120},
  };
  return variants;
}

std::optional<TypingRaceVariant> TypingRaceVariant::byId(const QString& id) {
  for (const TypingRaceVariant& variant : all()) {
    if (variant.id == id) return variant;
  }
  return std::nullopt;
}

std::optional<QString> TypingRaceGame::currentWord() const {
  if (isExhausted()) return std::nullopt;
  return _words[_index];
}

bool TypingRaceGame::submitWord(const QString& typed) {
  if (isExhausted()) return false;
  // Only the typed text is trimmed, so a word stored with outer spaces could not be matched.
  const bool right = typed.trimmed().toLower() == _words[_index].toLower();
  ++(right ? _correct : _wrong);
  ++_index;
  return right;
}

int TypingRaceGame::wpm(qint64 seconds) const {
  if (seconds <= 0) return 0;
  // For example, 45 right words in 90 seconds give 30.
  return int(std::round(double(_correct) / double(seconds) * 60.0));
}

int TypingRaceGame::accuracyPercent() const {
  const int submitted = _correct + _wrong;
  // Also keeps the division below from dividing by zero.
  if (submitted == 0) return 100;
  return int(std::round(double(_correct) / double(submitted) * 100.0));
}
