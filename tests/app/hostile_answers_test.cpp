// The readers of outside data against hostile answers, one row per bound of the outside-data
// table: a count or size far past what a page can hold is refused with the reader's own error, a
// bad element of a list is skipped and the good ones are kept, and a side or position that cannot
// be drawn is refused instead of drawn.

#include <gtest/gtest.h>

#include <QUrl>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "config/api_config.h"
#include "game_logic/multiplayer/logik_board_state.h"
#include "models/chat/chat_frames.h"
#include "models/creative_game_records.h"
#include "models/explorer/explorer_models.h"
#include "models/multiplayer/card_game_states.h"
#include "models/multiplayer/multiplayer_records.h"
#include "models/qr_game_models.h"
#include "navigation/deep_link_handler.h"
#include "screens/drawing/drawing_canvas.h"
#include "services/api/endpoint_fixture.h"
#include "services/explorer/place_search.h"
#include "services/explorer/poi_overpass_elements.h"
#include "utils/outside_bounds.h"
#include "widgets/image_editor/image_document.h"
#include "widgets/multiplayer/game_type_registry.h"

namespace hostile_answers_test {

using namespace endpoint_test;
using testing_support::runTask;

// Large enough to lie far past the bounds it is used against, so those rows need no change when a
// bound is moderately raised.
constexpr int kMillion = 1000000;

// Builds a row that is valid in everything except what the caller varies, so a skipped row can be
// blamed on its position or its name. The coordinates are Json so that a NaN or an integer can be
// passed as well.
Json friendRow(const char* name, Json lat, Json lng) {
  Json row = Json::parse(R"({"nOwnerId": 9, "sShareMode": "precise", "sSurname": "Nováková",
      "sH3Index": "8a1e35b6e6dffff", "dtExploredAt": "2024-07-01 10:00:00"})");
  // The name is copied into the row, so the caller may pass a pointer into a temporary string.
  row["sName"] = name;
  row["fLat"] = std::move(lat);
  row["fLng"] = std::move(lng);
  return row;
}

// What the friends' reader keeps of good rows around one hostile row, by name.
QString friendsKept(const Json& hostile) {
  QStringList skipped;
  // The hostile row stands between two good ones: Petr in the result proves that the reader went
  // on after the bad row instead of stopping there.
  const QList<IncomingPosition> kept = incomingPositionsOf(
      {friendRow("Eva", 50.1, 14.4), hostile, friendRow("Petr", -33.9, 151.2)}, skipped);
  QStringList names;
  for (const IncomingPosition& position : kept) names << position.name;
  // Names and skip count go into one text, for example "Eva,Petr skipped 1", so a row dropped
  // without being reported fails too.
  return names.join(u',') + QStringLiteral(" skipped %1").arg(skipped.size());
}

// Width and height are Json because a stored size may be a number or a text; several rows pass the
// same bad value once in each form.
QString canvasFor(Json width, Json height) {
  CreativeGame game;
  game.settings = Json{{"canvas", {{"width", std::move(width)}, {"height", std::move(height)}}}};
  const QSize size = _canvasSizeFor(game);
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString chatLineRead(const QString& author) {
  try {
    // The parsed message is not needed, only whether parsing throws.
    ChatMessage::fromJson(
        {{"nId", 1}, {"nPersonId", 7}, {"sDisplayName", author.toStdString()}, {"sMessage", "a"}});
    return QStringLiteral("read");
  } catch (const RecordTypeError&) {
    // Only RecordTypeError counts as a refusal. Any other exception leaves the helper and fails
    // the test, so a reader must refuse with its own error.
    return QStringLiteral("refused");
  }
}

// A session of one good player and one with the given members: refused, or read with its players.
QString sessionRead(const Json& player) {
  Json other{{"nPersonId", 8}, {"sRole", "black"}, {"nOrder", 1}};
  // An object is laid over a valid second player, so it spoils just the members it names. Anything
  // else, such as null or 7, takes the player's place altogether.
  if (player.is_object()) {
    other.update(player);
  } else {
    other = player;
  }
  const Json session{
      {"nId", 4},
      {"sGameType", "chess"},
      {"sStatus", "active"},
      {"participants", {{{"nPersonId", 7}, {"sRole", "white"}, {"sDisplayName", "Eva"}}, other}}};
  try {
    // The count tells the two outcomes apart: 2 means the second player was accepted, and 1 that
    // it was dropped while the session survived.
    return QStringLiteral("read, %1 player(s)")
        .arg(GameSession::fromJson(session).participants.size());
  } catch (const RecordTypeError&) {
    return QStringLiteral("refused");
  }
}

// What the chat socket's reader makes of one frame: refused, or the event's lines.
QString chatFrameRead(const QString& text) {
  try {
    // The reader has three ways to answer: an event, no event for a frame it ignores, and an
    // exception. Each gets its own word, so that a row cannot pass by the wrong route.
    const std::optional<ChatSocketEvent> event = readChatFrame(text);
    if (!event) return QStringLiteral("ignored");
    if (const auto* joined = std::get_if<ChatJoinedEvent>(&*event)) {
      QStringList ids;
      for (const ChatMessage2& line : joined->payload.history) ids << QString::number(line.id);
      // More than four lines are shortened to the first and last id, such as "101..N", which is
      // enough to see which end of a long history was kept.
      return QStringLiteral("joined: %1 member(s), %2 receipt(s), lines %3")
          .arg(joined->payload.members.size())
          .arg(joined->payload.receipts.size())
          .arg(ids.size() > 4 ? ids.first() + QStringLiteral("..") + ids.last() : ids.join(u','));
    }
    if (const auto* message = std::get_if<ChatMessageEvent>(&*event))
      return QStringLiteral("message %1").arg(message->message.id);
    if (std::holds_alternative<ChatPresenceEventWrapper>(*event)) return QStringLiteral("presence");
    return QStringLiteral("other");
  } catch (const ChatFrameTooLong&) {
    // Kept apart from "refused" because it shows that the frame was turned away for its size,
    // before its content was looked at.
    return QStringLiteral("refused unread");
  } catch (const RecordTypeError&) {
    return QStringLiteral("refused");
  }
}

// A joined frame around the given history lines, members and receipts.
QString joinedFrame(const Json& history, const Json& members = Json::array(),
                    const Json& receipts = Json::array()) {
  // Members and receipts are empty unless given, so a row about the history reports 0 for both.
  return QString::fromStdString(Json{
      {"type", "joined"},
      {"room", "general"},
      {"members", members},
      {"history", history},
      {"receipts", receipts}}.dump());
}

// The defaults make a good line; a row replaces the name or the text to spoil it.
Json chatLine(qint64 id, const std::string& name = "Eva", const std::string& text = "ahoj") {
  return Json{{"id", id}, {"personId", 7}, {"name", name}, {"text", text}, {"ts", 1}};
}

// The names the place search keeps of Eva, a hostile hit and Petr.
QString placesKept(const Json& hostile) {
  // The coordinates are texts here, while the hostile hits use numbers, so both forms are read.
  // Eva and Petr share one place and are equally far from the search point.
  const auto hit = [](const char* name) {
    return Json{{"lat", "49.5"}, {"lon", "17.5"}, {"display_name", name}};
  };
  QStringList names;
  for (const place_search::GeoResult& kept :
       place_search::resultsByDistance(Json::array({hit("Eva"), hostile, hit("Petr")}), {49, 17}))
    names << kept.displayName;
  return names.join(u',');
}

// The points of interest read of a fuel station, a hostile element and another station.
QString pointsKept(const Json& hostile) {
  // The good stations have ids 1 and 3 and the hostile ones use 2, so the result shows directly
  // whether the middle element survived.
  const auto station = [](qint64 id) {
    return Json{{"id", id}, {"lat", 49.1}, {"lon", 16.6}, {"tags", {{"amenity", "fuel"}}}};
  };
  QStringList ids;
  for (const PoiMarker& marker : poi_overpass::parseElements(
           Json{{"elements", {station(1), hostile, station(3)}}}, allPoiCategories()))
    ids << QString::number(marker.id);
  return ids.join(u',');
}

// The names a scoreboard of the mode keeps of Eva, a hostile row and Petr.
QString scoreboardKept(const char* mode, const Json& hostile) {
  // The row carries both the person's and the team's members, which lets the same three rows serve
  // either scoreboard mode.
  const auto row = [](const char* name) {
    return Json{{"nPersonId", 7},     {"nTeamId", 1}, {"sName", name}, {"sSurname", "N"},
                {"nTotalPoints", 10}, {"nScans", 2},  {"nMembers", 3}};
  };
  Json bad = row("X");
  // Only the given members are replaced or added, so the rest of the row stays valid and the
  // refusal must come from them.
  bad.update(hostile);
  const QrScoreboardResponse board = QrScoreboardResponse::fromJson(
      {{"mode", mode}, {"isLive", true}, {"scoreboard", {row("Eva"), bad, row("Petr")}}});
  QStringList names;
  // Both lists are read into one result. A mode that wrongly filled both would show each name
  // twice and fail.
  for (const QrScoreEntry& entry : board.scoreboard) names << entry.sName;
  for (const QrTeamScoreEntry& entry : board.teamScoreboard) names << entry.sName;
  return names.join(u',');
}

// Takes the fake server and the helper that turns an API call's result or error into text from the
// endpoint fixture.
class HostileAnswersTest : public EndpointTest {};

// Every row is a function that builds its input when the loop calls it, so the huge inputs exist
// one at a time and a failure is traced to its row. Most bounds have a partner row exactly at the
// limit, or just a valid one, to show that good data still passes.
TEST_F(HostileAnswersTest, EachReaderRefusesOrSkipsWhatIsPastItsBound) {
  const QString fine = QStringLiteral("Eva,Petr skipped 0");
  const QString oneSkipped = QStringLiteral("Eva,Petr skipped 1");
  // A canvas size that cannot be used is replaced by this default, not cut down to the nearest
  // allowed side.
  const QString defaultCanvas = QStringLiteral("2048x1536");
  struct Row {
    const char* what;
    std::function<QString()> outcome;
    QString expected;
  };
  const std::vector<Row> rows = {
      {"10^6 card roles",
       [] {
         // The player's own hand is valid, so the million extra roles are the sole reason for the
         // refusal.
         QString text = QStringLiteral(R"({"hands":{"player1":[["7","red"]])");
         for (int i = 0; i < kMillion; ++i) text += QStringLiteral(R"(,"r%1":1)").arg(i);
         text += QStringLiteral(R"(},"discard":[]})");
         const bool read = UnoBoardState::parse(text, QStringLiteral("player1")).has_value();
         return read ? QStringLiteral("read") : QStringLiteral("refused");
       },
       QStringLiteral("refused")},
      {"a full table's card roles still read",
       [] {
         // player1 has an open hand and the loop adds player2 up to the bound. The counts cover
         // only the others, hence one less than the bound.
         QString text = QStringLiteral(R"({"hands":{"player1":[["7","red"]])");
         for (int i = 2; i <= outside_bounds::kPlayers; ++i)
           text += QStringLiteral(R"(,"player%1":3)").arg(i);
         text += QStringLiteral(R"(},"discard":[]})");
         const std::optional<UnoBoardState> state =
             UnoBoardState::parse(text, QStringLiteral("player1"));
         return state ? QString::number(state->hands.counts.size()) : QStringLiteral("refused");
       },
       QString::number(outside_bounds::kPlayers - 1)},
      {"10^6 logik guesses",
       [] {
         QString text = QStringLiteral(R"({"guesses":[)");
         for (int i = 0; i < kMillion; ++i)
           text += QStringLiteral(R"({"guess":[1,2,3,4],"black":0,"white":0},)");
         // The last comma must go, or the text would be broken JSON and the refusal would say
         // nothing about the number of guesses.
         text.chop(1);
         text += u"]}";
         return LogikBoardState::parse(text) ? QStringLiteral("read") : QStringLiteral("refused");
       },
       QStringLiteral("refused")},
      {"10^6 downloaded explorer cells",
       [this] {
         Json cells = Json::array();
         // The cells are empty objects, yet the expected error speaks of their number and not of
         // missing members.
         for (int i = 0; i < kMillion; ++i) cells.push_back(Json::object());
         server.on("GET", QStringLiteral("/api/v2/explorer/cells"),
                   reply(200, Json{{"cells", std::move(cells)},
                                   {"serverTime", "2026-07-01T10:00:00+02:00"}}));
         // The helper puts "fails: " in front of the error's text, so the row checks the message
         // along with the refusal.
         return QString::fromStdString(outcome([](ApiService& api) -> QCoro::Task<std::string> {
           const ExplorerCellPull pull = co_await api.fetchExplorerCells(std::nullopt);
           co_return std::to_string(pull.cells.size());
         }));
       },
       QStringLiteral("fails: cell download: 1000000 cells, at most %1")
           .arg(outside_bounds::kDownloadedCells)},
      {"a friend at 1e308 among good ones",
       [] { return friendsKept(friendRow("X", 1e308, 1e308)); }, oneSkipped},
      {"a friend at 91, 181", [] { return friendsKept(friendRow("X", 91, 181)); }, oneSkipped},
      {"a friend at NaN", [] { return friendsKept(friendRow("X", std::nan(""), 14.0)); },
       oneSkipped},
      {"a friend on the edge of the globe", [] { return friendsKept(friendRow("Ann", -90, 180)); },
       QStringLiteral("Eva,Ann,Petr skipped 0")},
      {"a friend with a 1 MB name",
       [] { return friendsKept(friendRow(std::string(1 << 20, 'a').c_str(), 50, 14)); },
       oneSkipped},
      {"a leaderboard row with a 1 MB nickname",
       [] {
         QStringList skipped;
         const Json good{{"rank", 1},       {"nPersonId", 7}, {"sName", "Jana"},
                         {"sSurname", "N"}, {"nCells", 1},    {"nPoints", 10}};
         Json bad = good;
         bad["sNickname"] = std::string(1 << 20, 'n');
         // The good row goes in twice, around a bad nickname and a null: two kept, two skipped.
         // The null has to be counted as skipped as well, not passed over silently.
         const auto kept = explorerLeaderboardOf({good, bad, Json(nullptr), good}, skipped);
         return QStringLiteral("%1 kept, %2 skipped").arg(kept.size()).arg(skipped.size());
       },
       QStringLiteral("2 kept, 2 skipped")},
      {"a 7,000-character link code",
       [] {
         const QString code(7000, u'A');
         const bool orvik =
             parseDeepLinkTarget(QUrl(QStringLiteral("orvik://qr/") + code)).has_value();
         // The host is in the accepted list passed along, so the web link can only fail because of
         // its code.
         const bool web =
             parseDeepLinkTarget(QUrl(QStringLiteral("https://orvik.example/qr/") + code),
                                 {QStringLiteral("orvik.example")})
                 .has_value();
         // A code of exactly the allowed length is still taken, which makes the bound inclusive.
         const bool longest = parseDeepLinkTarget(QUrl(QStringLiteral("orvik://qr/") +
                                                       QString(outside_bounds::kCodeLength, u'B')))
                                  .has_value();
         return QStringLiteral("orvik %1, web %2, longest %3")
             .arg(orvik ? "taken" : "refused", web ? "taken" : "refused",
                  longest ? "taken" : "refused");
       },
       QStringLiteral("orvik refused, web refused, longest taken")},
      {"a 60000-px canvas", [] { return canvasFor(60000, 60000); }, defaultCanvas},
      {"a canvas of 1e12", [] { return canvasFor(1e12, "1e12"); }, defaultCanvas},
      {"a canvas of -1", [] { return canvasFor(-1, "-1"); }, defaultCanvas},
      {"a canvas of NaN", [] { return canvasFor(std::nan(""), "NaN"); }, defaultCanvas},
      {"the largest canvas", [] { return canvasFor(3000, "3000"); }, QStringLiteral("3000x3000")},
      {"a blank picture of 60000 px",
       [] {
         // A blank picture is cut down to the largest side, unlike the canvas above, where the
         // same 60000 falls back to the default.
         const QSize size = image_editor::ImageDocument::blank(QSize(60000, 60000)).baseSize();
         return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
       },
       QStringLiteral("3000x3000")},
      {"a null chat line",
       [this] {
         // Of the null, the object and the number 7, only the object is kept, so the page has one
         // line and the answer as a whole is not refused.
         server.on("GET", ApiConfig::gameChat(5),
                   reply(200, Json{{"data",
                                    {{"messages", Json::array({nullptr, {{"nId", 2}}, 7})},
                                     {"nUnread", 0}}}}));
         return QString::fromStdString(outcome([](ApiService& api) -> QCoro::Task<std::string> {
           const GameChatPage page = co_await api.fetchChatMessages(5, std::nullopt);
           co_return std::to_string(page.messages.size()) + " line(s)";
         }));
       },
       QStringLiteral("1 line(s)")},
      {"a game chat answer of 10^6 lines",
       [this] {
         Json lines = Json::array();
         // The ids start at 1, so the last kept id equals the number of lines when the page keeps
         // the beginning of the answer. That is why the expected text uses the same placeholder
         // twice.
         for (int i = 1; i <= kMillion; ++i) lines.push_back({{"nId", i}, {"sMessage", "a"}});
         server.on("GET", ApiConfig::gameChat(5),
                   reply(200, Json{{"data", {{"messages", std::move(lines)}, {"nUnread", 0}}}}));
         return QString::fromStdString(outcome([](ApiService& api) -> QCoro::Task<std::string> {
           const GameChatPage page = co_await api.fetchChatMessages(5, std::nullopt);
           co_return std::to_string(page.messages.size()) + " line(s), the last " +
               page.messages.last()["nId"].dump();
         }));
       },
       QStringLiteral("%1 line(s), the last %1").arg(outside_bounds::kChatPageLines)},
      {"a game chat line by a 1 MB name", [] { return chatLineRead(QString(1 << 20, u'n')); },
       QStringLiteral("refused")},
      {"a game chat line by the longest name",
       [] { return chatLineRead(QString(outside_bounds::kNameLength, u'n')); },
       QStringLiteral("read")},
      {"a player with a 1 MB display name",
       [] {
         // The session is read without this player. One bad participant must not lock the others
         // out of their game.
         return sessionRead({{"sDisplayName", std::string(1 << 20, 'd')}});
       },
       QStringLiteral("read, 1 player(s)")},
      {"a player with a 1 MB surname",
       [] {
         // The first name is fine here, so the surname has to be measured on its own and not just
         // a ready display name.
         return sessionRead({{"sName", "Eva"}, {"sSurname", std::string(1 << 20, 's')}});
       },
       QStringLiteral("read, 1 player(s)")},
      {"a player with the longest name",
       [] {
         // Exactly the longest allowed name: both players stay.
         return sessionRead({{"sDisplayName", std::string(outside_bounds::kNameLength, 'd')}});
       },
       QStringLiteral("read, 2 player(s)")},
      {"a player that is null", [] { return sessionRead(nullptr); },
       QStringLiteral("read, 1 player(s)")},
      {"a player that is a number", [] { return sessionRead(7); },
       QStringLiteral("read, 1 player(s)")},
      {"a session of 100,000 players",
       [] {
         // Too many players refuse the whole session, whereas a single bad one is only left out.
         Json players = Json::array();
         for (int i = 0; i < 100000; ++i) players.push_back({{"nPersonId", i}});
         try {
           GameSession::fromJson({{"nId", 4}, {"participants", std::move(players)}});
           return QStringLiteral("read");
         } catch (const RecordTypeError& error) {
           // The error's text is returned instead of a plain "refused", so the row also checks
           // that the message names the session, the count and the bound.
           return QString::fromUtf8(error.what());
         }
       },
       QStringLiteral("GameSession 4: 100000 participants, at most %1")
           .arg(outside_bounds::kPlayers)},
      {"a session of a full table",
       [] {
         Json players = Json::array();
         // A participant with nothing but a person id is enough to be read, so the count alone is
         // tested here.
         for (int i = 0; i < outside_bounds::kPlayers; ++i) players.push_back({{"nPersonId", i}});
         return QString::number(
             GameSession::fromJson({{"nId", 4}, {"participants", std::move(players)}})
                 .participants.size());
       },
       QString::number(outside_bounds::kPlayers)},
      {"a chat frame of 36 MB",
       [] {
         QString text = QStringLiteral(R"({"type":"joined","room":"general","history":[)");
         // Each line has 36 characters, so the loop appends about a million of them. The JSON is
         // kept well formed, which leaves the size as the only ground for refusal.
         const QString line = QStringLiteral(R"({"id":1,"name":"Eva","text":"ahoj"},)");
         while (text.size() < 36 * (1 << 20)) text += line;
         text.chop(1);
         text += QStringLiteral("]}");
         return chatFrameRead(text);
       },
       QStringLiteral("refused unread")},
      {"a joined frame with a null history line",
       [] {
         // The ids 1, 3 and 5 survive while the null and the 7 between them are dropped, so the
         // good lines keep their order.
         return chatFrameRead(
             joinedFrame(Json::array({chatLine(1), nullptr, chatLine(3), 7, chatLine(5)})));
       },
       QStringLiteral("joined: 0 member(s), 0 receipt(s), lines 1,3,5")},
      {"a joined frame with a line by a 100 KB name",
       [] {
         // Inside a history, a line with too long a name is skipped; the same name in a single
         // message frame further down refuses the frame.
         return chatFrameRead(joinedFrame(
             Json::array({chatLine(1), chatLine(2, std::string(100000, 'n')), chatLine(3)})));
       },
       QStringLiteral("joined: 0 member(s), 0 receipt(s), lines 1,3")},
      {"a joined frame with a line of a 512 KB text",
       [] {
         // The text has 524,288 characters while the name is fine, so this row tests the length of
         // the text separately from that of the name.
         return chatFrameRead(joinedFrame(Json::array(
             {chatLine(1), chatLine(2, "Eva", std::string(1 << 19, 't')), chatLine(3)})));
       },
       QStringLiteral("joined: 0 member(s), 0 receipt(s), lines 1,3")},
      {"a joined frame of more lines than a history",
       [] {
         Json lines = Json::array();
         // With 100 lines too many, the expected ids start at 101: the history keeps its newest
         // lines at the end, while the game chat page above keeps the first ones.
         for (int i = 1; i <= outside_bounds::kChatHistoryLines + 100; ++i)
           lines.push_back({{"id", i}});
         return chatFrameRead(joinedFrame(lines));
       },
       QStringLiteral("joined: 0 member(s), 0 receipt(s), lines 101..%1")
           .arg(outside_bounds::kChatHistoryLines + 100)},
      {"a joined frame of more members than a room holds, one bad",
       [] {
         // The two bad members come first, so the full count in the result shows that they do not
         // use up places meant for good ones.
         Json members =
             Json::array({nullptr, {{"personId", 1}, {"name", std::string(100000, 'm')}}});
         for (int i = 1; i <= outside_bounds::kChatMembers + 100; ++i)
           members.push_back({{"personId", i}, {"name", "Eva"}});
         return chatFrameRead(joinedFrame(Json::array(), members));
       },
       QStringLiteral("joined: %1 member(s), 0 receipt(s), lines ")
           .arg(outside_bounds::kChatMembers)},
      {"a joined frame's receipts, one null",
       [] {
         Json receipts = Json::array({nullptr});
         // The null at the front is dropped and the rest is cut to the same bound as the members,
         // one receipt per member at most.
         for (int i = 1; i <= outside_bounds::kChatMembers + 100; ++i)
           receipts.push_back({{"personId", i}, {"lastReadId", 1}});
         return chatFrameRead(joinedFrame(Json::array(), Json::array(), receipts));
       },
       QStringLiteral("joined: 0 member(s), %1 receipt(s), lines ")
           .arg(outside_bounds::kChatMembers)},
      {"a chat message by a 100 KB name",
       [] {
         // A message frame is a chat line with a type added, so the history helper can build it.
         Json frame = chatLine(9, std::string(100000, 'n'));
         frame["type"] = "message";
         return chatFrameRead(QString::fromStdString(frame.dump()));
       },
       QStringLiteral("refused")},
      {"a chat message by the longest name",
       [] {
         // The longest allowed name passes here too, so the refusal above is a matter of length
         // and not of how the frame was built.
         Json frame = chatLine(9, std::string(outside_bounds::kNameLength, 'n'));
         frame["type"] = "message";
         return chatFrameRead(QString::fromStdString(frame.dump()));
       },
       QStringLiteral("message 9")},
      {"a presence of a 100 KB name",
       [] {
         // A presence frame carries just one person, so there is nothing to keep once the name is
         // refused, and the whole frame goes.
         return chatFrameRead(QString::fromStdString(Json{
             {"type", "presence"},
             {"personId", 2},
             {"name", std::string(100000, 'n')},
             {"event", "join"}}.dump()));
       },
       QStringLiteral("refused")},
      {"a place hit that is null", [] { return placesKept(nullptr); }, QStringLiteral("Eva,Petr")},
      {"a place hit at 1e308",
       [] {
         // The value is a finite number, so a check for NaN or infinity alone would let it
         // through; the range of the globe has to be tested.
         return placesKept({{"lat", 1e308}, {"lon", 1e308}, {"display_name", "X"}});
       },
       QStringLiteral("Eva,Petr")},
      {"a place hit named by 1 MB",
       [] {
         return placesKept({{"lat", 49}, {"lon", 17}, {"display_name", std::string(1 << 20, 'p')}});
       },
       QStringLiteral("Eva,Petr")},
      {"a geocoder answer of 10^4 hits",
       [] {
         Json hits = Json::array();
         // The hits are all valid and identical, so none is dropped for its content and the result
         // is exactly the bound.
         for (int i = 0; i < 10000; ++i)
           hits.push_back({{"lat", 49}, {"lon", 17}, {"display_name", "Ves"}});
         return QString::number(place_search::resultsByDistance(hits, {49, 17}).size());
       },
       QString::number(outside_bounds::kPlaceHits)},
      {"a point of interest that is null", [] { return pointsKept(nullptr); },
       QStringLiteral("1,3")},
      {"a point of interest off the globe",
       [] {
         // The latitude of 95 lies past the pole at 90, while the longitude and the tags are good.
         return pointsKept(
             {{"id", 2}, {"lat", 95}, {"lon", 16.6}, {"tags", {{"amenity", "fuel"}}}});
       },
       QStringLiteral("1,3")},
      {"a point of interest with a tag that is a number",
       [] {
         // A tag that is not a text does not cost the element: the station still counts as fuel
         // and id 2 stays in the result.
         return pointsKept(
             {{"id", 2}, {"lat", 49}, {"lon", 16.6}, {"tags", {{"amenity", "fuel"}, {"ele", 5}}}});
       },
       QStringLiteral("1,2,3")},
      {"a points-of-interest answer of 10^5 elements",
       [] {
         Json elements = Json::array();
         // Every element is a valid station with its own id, so neither skipping nor repeated ids
         // can explain the smaller count.
         for (int i = 1; i <= 100000; ++i)
           elements.push_back(
               {{"id", i}, {"lat", 49.1}, {"lon", 16.6}, {"tags", {{"amenity", "fuel"}}}});
         return QString::number(poi_overpass::parseElements(Json{{"elements", std::move(elements)}},
                                                            allPoiCategories())
                                    .size());
       },
       QString::number(outside_bounds::kPointsOfInterest)},
      {"an invitation from a 1 MB name",
       [] {
         const Json invitation{{"nSessionId", 3},
                               {"sGameType", "chess"},
                               {"nCreatorId", 7},
                               {"sCreatorName", std::string(1 << 20, 'c')}};
         // An invitation is a single record, so too long a name refuses it altogether; there is no
         // list in which the others could be kept.
         try {
           GameInvitation::fromJson(invitation);
           return QStringLiteral("read");
         } catch (const RecordTypeError&) {
           return QStringLiteral("refused");
         }
       },
       QStringLiteral("refused")},
      {"a QR scoreboard row with a 1 MB nickname",
       [] {
         // The good rows have no nickname at all, so this also shows that the member is optional
         // but measured when present.
         return scoreboardKept("free", {{"sNickname", std::string(1 << 20, 'n')}});
       },
       QStringLiteral("Eva,Petr")},
      {"a QR scoreboard row with a 1 MB name",
       [] {
         return scoreboardKept("free", {{"sName", std::string(1 << 20, 'n')}});
       },
       QStringLiteral("Eva,Petr")},
      {"a QR team row with a 1 MB name",
       [] {
         // Team rows go through their own reader into their own list, so the name's bound is
         // tested there again.
         return scoreboardKept("team", {{"sName", std::string(1 << 20, 't')}});
       },
       QStringLiteral("Eva,Petr")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A failed expectation does not stop the loop, so one run shows every reader that is off. The
    // two game chat rows answer the same address, which works because each sets its reply just
    // before asking.
    EXPECT_EQ(row.outcome(), row.expected);
  }
}

// Every game type seats no more players than a card state may name.
TEST(OutsideBounds, EveryGameTypeFitsTheTable) {
  // maxOpponents leaves out the player at this device, hence the 1 added. A new game type with
  // more seats than kPlayers would have its full tables refused by the readers above.
  for (const GameTypeInfo& type : gameTypeRegistry()) {
    SCOPED_TRACE(type.id.toStdString());
    EXPECT_LE(type.maxOpponents + 1, outside_bounds::kPlayers);
  }
  // The image editor and the outside bounds each have a constant for the largest side; this keeps
  // them equal when one is changed.
  EXPECT_EQ(image_editor::kMaxExportSide, outside_bounds::kPictureSide);
}

}  // namespace hostile_answers_test
