// The drawing-game records read leniently (alternative keys, flags and numbers in several forms,
// objects sent as JSON text, wrappers passed over when empty), the enumerations by their exact
// wire texts, and the settings a new game of each mode is created with.

#include "models/creative_game_records.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

namespace {

// Returns the keys in the order the object iterates them, which lets a test check the order as
// well as the set.
std::vector<std::string> creativeKeysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

TEST(CreativeGameRecordsTest, AGameReadsEachFieldByItsRule) {
  // Each case carries its own predicate, so one table can check different fields, and the label
  // names the case that fails.
  struct Case {
    const char* label;
    Json body;
    std::function<bool(const CreativeGame&)> holds;
  };
  // An unknown mode falls back to relay. A flag is set by 1, "1" or true, but not by the text
  // "true". An unknown action text reads as draw, whereas an absent action stays empty. An
  // unreadable id becomes 0 if it is required and empty if it is optional. Settings that do not
  // parse to an object become an empty one.
  const std::vector<Case> cases = {
      {"wire mode",
       {{"mode", "shared_canvas"}},
       [](const CreativeGame& g) { return g.mode == CreativeGameMode::sharedCanvas; }},
      {"the value's own name is no wire text",
       {{"mode", "sharedCanvas"}},
       [](const CreativeGame& g) { return g.mode == CreativeGameMode::relay; }},
      {"prefixed mode",
       {{"sMode", "pictionary"}},
       [](const CreativeGame& g) { return g.mode == CreativeGameMode::pictionary; }},
      {"no status, no title", Json::object(),
       [](const CreativeGame& g) { return g.status == u"waiting" && g.title.isEmpty(); }},
      {"flag 1", {{"isMyTurn", 1}}, [](const CreativeGame& g) { return g.isMyTurn; }},
      {"flag \"1\"", {{"isMyTurn", "1"}}, [](const CreativeGame& g) { return g.isMyTurn; }},
      {"flag true", {{"bIsMyTurn", true}}, [](const CreativeGame& g) { return g.isMyTurn; }},
      {"flag \"true\"", {{"isMyTurn", "true"}}, [](const CreativeGame& g) { return !g.isMyTurn; }},
      {"settings as JSON text",
       {{"settings", R"({"canvas":{"width":800}})"}},
       [](const CreativeGame& g) { return g.settings["canvas"]["width"] == 800; }},
      {"settings as invalid text",
       {{"sSettingsJson", "{nope"}},
       [](const CreativeGame& g) { return g.settings == Json::object(); }},
      {"settings as a list text",
       {{"settings", "[1]"}},
       [](const CreativeGame& g) { return g.settings == Json::object(); }},
      {"unknown action",
       {{"currentActionType", "paint"}},
       [](const CreativeGame& g) { return g.currentActionType == CreativeTurnActionType::draw; }},
      {"no action", Json::object(), [](const CreativeGame& g) { return !g.currentActionType; }},
      {"prefixed action",
       {{"sCurrentActionType", "vote"}},
       [](const CreativeGame& g) { return g.currentActionType == CreativeTurnActionType::vote; }},
      {"id as text", {{"nId", "42"}}, [](const CreativeGame& g) { return g.id == 42; }},
      {"id unreadable", {{"id", "x"}}, [](const CreativeGame& g) { return g.id == 0; }},
      {"optional id unreadable",
       {{"currentTurnPersonId", "x"}},
       [](const CreativeGame& g) { return !g.currentTurnPersonId; }},
      {"participants skip non-objects",
       {{"participants", Json::array({Json{{"sName", "Eva"}, {"nPersonId", 3}}, 5})}},
       [](const CreativeGame& g) {
         // The size is tested first, so the entry is read only if it exists. The bare 5 in the
         // list is dropped without failing the game.
         return g.participants.size() == 1 && g.participants[0].displayName == u"Eva" &&
                g.participants[0].personId == 3;
       }},
      {"empty data is passed over",
       {{"data", Json::object()}, {"id", 9}},
       [](const CreativeGame& g) { return g.id == 9; }},
      {"game inside data",
       {{"data", {{"game", {{"id", 4}}}, {"id", 8}}}},
       [](const CreativeGame& g) { return g.id == 4; }},
      {"data as JSON text",
       {{"data", R"({"id":6})"}},
       [](const CreativeGame& g) { return g.id == 6; }},
      {"created time",
       {{"dtCreated", "2025-07-05T09:05:00Z"}},
       [](const CreativeGame& g) { return g.createdAt && g.createdAt->isValid(); }},
      {"bad time", {{"createdAt", "včera"}}, [](const CreativeGame& g) { return !g.createdAt; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Wrappers are opened from the outside in: with a game inside data, the inner id 4 wins over
    // the 8 beside it. An empty data object is ignored, so the id 9 next to it is read.
    EXPECT_TRUE(c.holds(CreativeGame::fromJson(c.body)));
  }
}

TEST(CreativeGameRecordsTest, TurnsSummaryAndEnumerationsReadByTheirRules) {
  // The turn is found two wrappers deep, under data and then turn. Its missing action reads as
  // draw, unlike a game's current action, which stays empty when absent.
  const CreativeTurn bare = CreativeTurn::fromJson({{"data", {{"turn", {{"nId", 3}}}}}});
  EXPECT_EQ(bare.id, 3);
  EXPECT_EQ(bare.payloadType, u"drawing_v1");
  EXPECT_EQ(bare.actionType, CreativeTurnActionType::draw);
  EXPECT_EQ(CreativeTurn::fromJson({{"jPayload", R"({"text":"pes"})"}}).payload["text"], "pes");

  // The entry 2 is not an object and is skipped, so the turn with id 2 moves up to index 1. The
  // base turn is also read under its underscore key.
  const CreativeGameTurnsResponse wrapped = CreativeGameTurnsResponse::fromJson(
      {{"data",
        {{"turns", Json::array({Json{{"id", 1}}, 2, Json{{"id", 2}}})},
         {"base_turn", {{"id", 7}}}}}});
  ASSERT_EQ(wrapped.turns.size(), 2);
  EXPECT_EQ(wrapped.turns[1].id, 2);
  ASSERT_TRUE(wrapped.baseTurn);
  EXPECT_EQ(wrapped.baseTurn->id, 7);
  // An empty object counts as no base turn, not as a turn full of defaults.
  EXPECT_FALSE(CreativeGameTurnsResponse::fromJson({{"baseTurn", Json::object()}}).baseTurn);
  // A value that is not a list gives no turns instead of an error.
  EXPECT_TRUE(CreativeGameTurnsResponse::fromJson({{"turns", "x"}}).turns.isEmpty());

  // Counts are accepted as numeric text, and those not sent are 0.
  const CreativeGameSummary summary = CreativeGameSummary::fromJson({{"active_games", "3"}});
  EXPECT_EQ(summary.activeGames, 3);
  EXPECT_EQ(summary.myTurnGames, 0);
  EXPECT_EQ(summary.finishedUnseenGames, 0);
  EXPECT_EQ(CreativeGameSummary::fromJson({{"data", {{"myTurnGames", 2}}}}).myTurnGames, 2);

  // Matching is by exact letter case. "Meme" is no known type and takes the same default as no
  // value.
  EXPECT_EQ(creativeGameTypeFromApi(QStringLiteral("Meme")), CreativeGameType::drawing);
  EXPECT_EQ(creativeGameTypeFromApi(std::nullopt), CreativeGameType::drawing);
  EXPECT_EQ(creativeTurnActionTypeFromApi(QStringLiteral("upload")),
            CreativeTurnActionType::upload);
  // Ties the writer and the reader of mode texts together. An unknown text reads as relay, so a
  // mode other than relay that is missing from the reader comes back as relay and fails here.
  for (const CreativeGameMode mode : creativeGameModes()) {
    EXPECT_EQ(creativeGameModeFromApi(apiValue(mode)), mode);
  }
}

TEST(CreativeGameRecordsTest, DefaultSettingsFollowTheModeWithTurnsClamped) {
  // The 80 requested turns are cut to the upper limit of 50, which shows in the dumped text below.
  const Json relay = _defaultSettingsFor(CreativeGameMode::relay, 80);
  EXPECT_EQ(creativeKeysOf(relay),
            (std::vector<std::string>{"sequence", "visibility", "maxTurns", "canvas"}));
  // Compares the complete text, so the key order and the default canvas are fixed along with the
  // values.
  EXPECT_EQ(json::dump(relay),
            QByteArray(R"({"sequence":["draw"],"visibility":"full_history","maxTurns":50,)"
                       R"("canvas":{"width":1024,"height":768,"background":"#FFFFFF"}})"));
  struct Case {
    CreativeGameMode mode;
    int requested;
    int maxTurns;
    const char* sequence;
    const char* visibility;
  };
  // The turn count is held between 1 and 50: 0 and -3 become 1, and 50 passes unchanged.
  // Pictionary gives 1 even for 12, a value that would otherwise be allowed.
  for (const Case& c :
       {Case{CreativeGameMode::pictionary, 12, 1, R"(["draw","guess"])", "drawing_to_all"},
        Case{CreativeGameMode::relay, 0, 1, R"(["draw"])", "full_history"},
        Case{CreativeGameMode::telephone, 6, 6, R"(["draw","guess"])", "previous_only"},
        Case{CreativeGameMode::strip, 50, 50, R"(["draw"])", "edge_only"},
        Case{CreativeGameMode::sharedCanvas, -3, 1, R"(["draw"])", "full_history"},
        Case{CreativeGameMode::challenge, 5, 5, R"(["draw","vote"])",
             "all_submissions_after_close"}}) {
    SCOPED_TRACE(apiValue(c.mode).toStdString());
    const Json settings = _defaultSettingsFor(c.mode, c.requested);
    EXPECT_EQ(settings["maxTurns"], c.maxTurns);
    EXPECT_EQ(json::dump(settings["sequence"]), QByteArray(c.sequence));
    EXPECT_EQ(settings["visibility"], c.visibility);
  }
}

TEST(CreativeGameRecordsTest, ModeTextsFollowTheActiveLanguage) {
  // The text functions take only a mode and read the language from a shared setting, so it has to
  // be set before they are called. The setting is not restored, so Czech stays active after this
  // test.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(_modeTitle(CreativeGameMode::telephone), u"Drawn telephone");
  EXPECT_EQ(_modeDescription(CreativeGameMode::relay),
            u"Each player adds one part to the shared picture.");
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(_modeTitle(CreativeGameMode::telephone), u"Malovaná tichá pošta");
  // This title reads the same in Czech, so the expected English word is not a missing translation.
  EXPECT_EQ(_modeTitle(CreativeGameMode::pictionary), u"Pictionary");
  EXPECT_EQ(creativeGameModeIcon(CreativeGameMode::challenge), u"emoji_events");
}
