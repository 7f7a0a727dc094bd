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

// Bytes of one chat socket frame: a joined frame of a full history (below) of ordinary lines is a
// few hundred kilobytes. The socket closes a connection that sends more, before any of it is read,
// and the frame reader refuses a longer text before parsing it, so one frame never holds the
// window for longer than a glance.
inline constexpr qint64 kChatFrameBytes = 1 << 20;
// Lines of a room's history in one joined frame: the newest are taken, the rest are older than
// anyone scrolls back to in a camp's chat.
inline constexpr int kChatHistoryLines = 500;
// People present in one chat room: a camp is a few hundred people.
inline constexpr int kChatMembers = 1000;
// Characters of one chat line's text: a message, not a document.
inline constexpr int kChatTextLength = 4000;
// Places of one geocoder answer: the search asks for this many (its "limit") and the list shows
// them all; more are not shown.
inline constexpr int kPlaceHits = 8;
// Points of interest of one answer: the map asks for them at zoom 12 or closer, a few kilometres
// where a town has a few hundred; each is a marker the map draws.
inline constexpr int kPointsOfInterest = 5000;
// Tags of one point of interest: the detail sheet reads about twenty.
inline constexpr int kPoiTags = 100;
// Characters of one line of a public service's text: a place's name with its address, a point's
// tag key or value. A line, not a document.
inline constexpr int kLineLength = 1000;
// Explored cells the map holds from downloads, over all downloads together: the same reason as one
// download's bound; a download past it takes cells up to it and leaves the rest on the server.
inline constexpr int kHeldCells = kDownloadedCells;

inline constexpr std::array<OutsideBound, 16> kTable{{
    {"players at one table", kPlayers, "the game types' most opponents and the viewer"},
    {"logik guesses of one player", kLogikGuesses, "a round ends after ten guesses each"},
    {"picture or canvas side (px)", kPictureSide, "the editor's export cap"},
    {"explored cells in one download", kDownloadedCells, "a season is a few thousand"},
    {"characters of a name", kNameLength, "a name, not a document"},
    {"characters of a QR code", kCodeLength, "the scanner's cap"},
    {"lines of one game chat answer", kChatPageLines, "a session's chat is tens of lines"},
    {"bytes of one chat socket frame", kChatFrameBytes, "a full history is a few hundred KB"},
    {"lines of a chat room's history", kChatHistoryLines, "older than anyone scrolls back to"},
    {"people present in a chat room", kChatMembers, "a camp is a few hundred people"},
    {"characters of a chat line", kChatTextLength, "a message, not a document"},
    {"places of one geocoder answer", kPlaceHits, "the search asks for this many"},
    {"points of interest of one answer", kPointsOfInterest, "a town has a few hundred"},
    {"tags of one point of interest", kPoiTags, "the detail sheet reads about twenty"},
    {"characters of a place's name or a tag", kLineLength, "a line, not a document"},
    {"explored cells held from downloads", kHeldCells, "a season is a few thousand"},
}};

// A latitude and longitude that can be drawn: finite and on the globe.
inline bool isOnGlobe(double lat, double lng) {
  return std::isfinite(lat) && std::isfinite(lng) && std::abs(lat) <= 90.0 &&
         std::abs(lng) <= 180.0;
}

}  // namespace outside_bounds
