#pragma once
// The bounds of what the client reads from outside (the server, another user, a link, a scanned
// code), each checked where the data is read: a reader refuses a count or size beyond its bound
// with its own clear error and keeps the rest of the page, so no answer can make the client build
// millions of rows or ask for gigabytes. One table, each bound with why it is that number.

#include <QtGlobal>
#include <array>
#include <cmath>

struct OutsideBound {
  const char* what;
  qint64 limit;
  const char* why;
};

namespace outside_bounds {

// Seats at one table: the game types' most opponents (seven, at Uno and poker) and the viewer.
inline constexpr int kPlayers = 8;
// Guesses of one player in a logik round: the round is over after ten each.
inline constexpr int kLogikGuesses = 10;
// A picture's or a drawing canvas's side in pixels: the editor exports at most this much.
inline constexpr int kPictureSide = 3000;
// Explored cells in one download: a whole season of walking is a few thousand; the map keeps an
// outline of each, so a hundred thousand would take the map's memory and its frames.
inline constexpr int kDownloadedCells = 50000;
// Characters of a person's name, nickname or surname as another user wrote it.
inline constexpr int kNameLength = 200;
// Characters of a QR code's text: what the scanner reads is taken only up to this length.
inline constexpr int kCodeLength = 200;

// Lines of one game chat answer: the first load takes a session's whole chat, which is tens of
// lines; each line is a bubble. Lines past it come with the next poll, which asks from the last.
inline constexpr int kChatPageLines = 500;

inline constexpr std::array<OutsideBound, 7> kTable{{
    {"players at one table", kPlayers, "the game types' most opponents and the viewer"},
    {"logik guesses of one player", kLogikGuesses, "a round ends after ten guesses each"},
    {"picture or canvas side (px)", kPictureSide, "the editor's export cap"},
    {"explored cells in one download", kDownloadedCells, "a season is a few thousand"},
    {"characters of a name", kNameLength, "a name, not a document"},
    {"characters of a QR code", kCodeLength, "the scanner's cap"},
    {"lines of one game chat answer", kChatPageLines, "a session's chat is tens of lines"},
}};

// A latitude and longitude that can be drawn: finite and on the globe.
inline bool isOnGlobe(double lat, double lng) {
  return std::isfinite(lat) && std::isfinite(lng) && std::abs(lat) <= 90.0 &&
         std::abs(lng) <= 180.0;
}

}  // namespace outside_bounds
