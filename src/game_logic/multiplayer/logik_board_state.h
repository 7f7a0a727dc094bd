#pragma once
// What the code-breaking board reads from one player's private board state: that player's secret
// (when the server reveals it) and the guesses made against it, oldest first, each with its black
// (right colour, right place) and white (right colour, wrong place) count. The server computes
// every answer; the board only shows them.
//
// {"secret": [4 colours] or null, "guesses": [{"guess": [4 colours], "black": n, "white": n}]}.
// Colours are 1 to 6; numbers are cut to integers. A code or guess that is not four colours, a
// count outside 0 to 4, or a value of the wrong type makes the whole state unreadable, so a stray
// number never draws a million pegs or a colour that has no shade. A guess without its colours is
// an empty one.

#include <QList>
#include <QString>
#include <optional>

struct LogikGuess {
  QList<int> guess;
  int black = 0;
  int white = 0;
  bool operator==(const LogikGuess&) const = default;
};

struct LogikBoardState {
  static constexpr int kPegs = 4;
  static constexpr int kColours = 6;
  // A round ends after ten guesses each: a longer list is refused (the outside-data bound
  // outside_bounds::kLogikGuesses, which the board's view checks is the same number).
  static constexpr int kMostGuesses = 10;

  std::optional<QList<int>> secret;
  QList<LogikGuess> guesses;

  static std::optional<LogikBoardState> parse(const std::optional<QString>& text);
};

// "1,3,3,6": the colours in slot order.
QString logikMoveText(const QList<int>& colours);
