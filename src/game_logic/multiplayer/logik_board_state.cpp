/*
 * Parses one player's board state strictly and writes a guess back as move text. Parsing is all or
 * nothing: a single bad peg, count or entry discards the whole state, so a caller that gets a
 * value can rely on its lengths and ranges. The helpers return none for bad input, and parse()
 * passes that on at once.
 */
#include "game_logic/multiplayer/logik_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace {

std::optional<int> integerIn(const QJsonValue& value, int low, int high) {
  if (!value.isDouble()) return std::nullopt;
  const double number = std::trunc(value.toDouble());
  if (!std::isfinite(number) || number < low || number > high) return std::nullopt;
  return static_cast<int>(number);
}

// Four colours 1 to 6, or none.
std::optional<QList<int>> code(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray array = value.toArray();
  if (array.size() != LogikBoardState::kPegs) return std::nullopt;
  QList<int> out;
  for (const QJsonValue& peg : array) {
    const std::optional<int> colour = integerIn(peg, 1, LogikBoardState::kColours);
    if (!colour) return std::nullopt;
    out << *colour;
  }
  return out;
}

// Absent or null: 0; otherwise 0 to 4.
std::optional<int> count(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) return 0;
  return integerIn(value, 0, LogikBoardState::kPegs);
}

}  // namespace

std::optional<LogikBoardState> LogikBoardState::parse(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  LogikBoardState state;
  const QJsonValue secret = object.value(QLatin1String("secret"));
  if (!secret.isUndefined() && !secret.isNull()) {
    state.secret = code(secret);
    // A secret that is present but unreadable fails the parse; an absent or null one just leaves
    // the field empty.
    if (!state.secret) return std::nullopt;
  }
  const QJsonValue guesses = object.value(QLatin1String("guesses"));
  // No guesses yet is a valid state, and the secret read above is kept.
  if (guesses.isUndefined() || guesses.isNull()) return state;
  if (!guesses.isArray()) return std::nullopt;
  // A round ends after each player's last guess: more is not a logik board (each is a row).
  if (guesses.toArray().size() > kMostGuesses) return std::nullopt;
  for (const QJsonValue& entry : guesses.toArray()) {
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject guess = entry.toObject();
    LogikGuess read;
    const QJsonValue pegs = guess.value(QLatin1String("guess"));
    // Only a missing key leaves the guess empty. An explicit null goes on to code(), which refuses
    // it.
    if (!pegs.isUndefined()) {
      const std::optional<QList<int>> colours = code(pegs);
      if (!colours) return std::nullopt;
      read.guess = *colours;
    }
    const std::optional<int> black = count(guess, "black");
    const std::optional<int> white = count(guess, "white");
    // Each count alone may reach 4, but together they cannot exceed the four pegs: 3 black and 2
    // white is refused.
    if (!black || !white || *black + *white > kPegs) return std::nullopt;
    read.black = *black;
    read.white = *white;
    state.guesses << read;
  }
  return state;
}

QString logikMoveText(const QList<int>& colours) {
  QStringList parts;
  for (int colour : colours) parts << QString::number(colour);
  return parts.join(u',');
}
