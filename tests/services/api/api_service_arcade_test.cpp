// The arcade endpoints: what each answer shape gives the caller.

#include "endpoint_fixture.h"
#include "models/arcade/arcade_records.h"
#include "models/arcade/label_images.h"

namespace {

using namespace endpoint_test;

// Turns the answer into one line of text that the table can compare. No rows give "empty", and an
// exception is left to pass through and becomes "fails".
QCoro::Task<std::string> leaderboardOf(ApiService& api) {
  const QList<ArcadeLeaderboardEntry> rows =
      co_await api.fetchArcadeLeaderboard(QStringLiteral("2048"), QStringLiteral("4x4"));
  if (rows.isEmpty()) co_return "empty";
  std::string text = "value:";
  for (const auto& row : rows)
    text += " " + row.displayName.toStdString() + "=" + std::to_string(row.score);
  co_return text;
}

// An absent state and a present one must stay apart, so only the empty optional gives "empty"; a
// state that is an empty text would give "value: ".
QCoro::Task<std::string> gameStateOf(ApiService& api) {
  const std::optional<QString> state = co_await api.fetchArcadeGameState();
  co_return state ? "value: " + state->toStdString() : std::string("empty");
}

QCoro::Task<std::string> labelImagesOf(ApiService& api) {
  const QList<LabelImage> images = co_await api.fetchLabelImages();
  std::string text = "value:";
  for (const auto& image : images) text += " " + image.sFile.toStdString();
  co_return text;
}

TEST_F(EndpointTest, ArcadeLeaderboardReadsOnlyABareArray) {
  const QString path = QStringLiteral("/api/v2/arcade/leaderboard");
  // Each row gives a label, the method, the path, the scripted reply and the expected outcome. A
  // score of 12.9 is cut to 12 and a null name reads as empty, but a score sent as text fails the
  // whole list.
  runTable(
      leaderboardOf,
      {{"rows in server order", "GET", path,
        reply(200, Json::array({{{"displayName", "Eva"}, {"score", 12.9}},
                                {{"displayName", nullptr}, {"score", 3}}})),
        "value: Eva=12 =3"},
       {"an envelope is no list", "GET", path,
        reply(200, {{"data", Json::array({{{"score", 1}}})}}), "empty"},
       {"another 2xx", "GET", path, reply(201, Json::array({{{"score", 1}}})), "empty"},
       {"404", "GET", path, reply(404, {{"error", "none"}}), "empty"},
       {"a server error", "GET", path, reply(500, {{"error", "down"}}), "fails: 500"},
       {"a text score", "GET", path, reply(200, Json::array({{{"score", "5"}}})), "fails: score"},
       {"a list as metadata", "GET", path, reply(200, Json::array({{{"metadata", Json::array()}}})),
        "fails: metadata"}});
  // The table matches on the path alone, so the query with the game and the variant is checked
  // here.
  EXPECT_EQ(server.requests().last().target,
            QStringLiteral("/api/v2/arcade/leaderboard?game=2048&variant=4x4"));
}

TEST_F(EndpointTest, ArcadeGameStateAndLabelImages) {
  const QString state = QStringLiteral("/api/v2/arcade/game-state");
  // The state is itself JSON inside a text and is handed on unparsed. A null state and a 404 both
  // mean there is none, while an answer without "data" is an error.
  runTable(
      gameStateOf,
      {{"state", "GET", state, reply(200, {{"data", {{"state_json", "{\"a\":1}"}}}}),
        "value: {\"a\":1}"},
       {"null state", "GET", state, reply(200, {{"data", {{"state_json", nullptr}}}}), "empty"},
       {"no data", "GET", state, reply(200, Json::object()), "fails: data"},
       {"404", "GET", state, reply(404, Json::object()), "empty"}});
  const QString images = QStringLiteral("/api/v2/label-images");
  // Stricter than the leaderboard's score: a width of 1.5 is refused, not cut to 1. A missing
  // image list is an error too, not an empty list.
  runTable(
      labelImagesOf,
      {{"images", "GET", images,
        reply(200, {{"data", {{"images", Json::array({{{"sFile", "a b.png"}, {"sUrl", "/x"}}})}}}}),
        "value: a b.png"},
       {"a width that is no integer", "GET", images,
        reply(200,
              {{"data",
                {{"images", Json::array({{{"sFile", "a"}, {"sUrl", "/x"}, {"nWidth", 1.5}}})}}}}),
        "fails: nWidth"},
       {"no images list", "GET", images, reply(200, {{"data", Json::object()}}), "fails: images"}});
}

}  // namespace
