// The drawing games' hub and its create dialog: the subtitle and the one control of a tile as
// tables, a double tap sending one join, a failed action leaving the list shown beside its own
// message, and the dialog's prompt, own camper, turn count and search, up to the request it sends.

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "screens/drawing/drawing_screen_env.h"

namespace drawing_games_screen_test_detail {

using diary_test::camper;
using drawing_test::OtherPlayer;
using drawing_test::runTask;
using drawing_test::waitFor;

CreativeGame gameOf(const char* json) { return CreativeGame::fromJson(Json::parse(json)); }

TEST(DrawingGameTexts, SubtitleAndTileActionFollowTheirRules) {
  struct Case {
    const char* label;
    const char* game;
    const char* subtitle;
    DrawingTileAction action;
  };
  const QString relay = _modeTitle(CreativeGameMode::relay);
  // The rows pin precedence as well as single outcomes. An open invitation wins over a turn, a
  // draw turn wins over canFinish, and on a finished game canFinish replaces the chip with the
  // end-game action. In the row with two entries for person 5, the blank name is passed over and
  // "Ela" is used.
  for (
      const Case& c : {
          Case{
              "join beats draw",
              R"({"mode":"relay","isMyTurn":true,"currentActionType":"draw","canJoin":true,"status":"active"})",
              " - namaluj svůj tah", DrawingTileAction::accept},
          Case{
              "draw",
              R"({"mode":"relay","isMyTurn":true,"currentActionType":"draw","status":"active","canFinish":true})",
              " - namaluj svůj tah", DrawingTileAction::draw},
          Case{"guess",
               R"({"mode":"relay","isMyTurn":true,"currentActionType":"guess","status":"active"})",
               " - hádat", DrawingTileAction::guess},
          Case{"vote",
               R"({"mode":"relay","isMyTurn":true,"currentActionType":"vote","status":"active"})",
               " - hlasovat", DrawingTileAction::vote},
          Case{
              "caption: the chip and status first",
              R"({"mode":"relay","isMyTurn":true,"currentActionType":"caption","status":"active"})",
              "active - ", DrawingTileAction::yourTurnChip},
          Case{
              "another player on turn",
              R"({"mode":"relay","status":"active","currentTurnPersonId":5,"participants":[{"personId":5,"displayName":"  "},{"personId":5,"displayName":"Ela"}]})",
              " - na tahu je Ela", DrawingTileAction::waitingChip},
          Case{
              "blank on-turn name, active",
              R"({"mode":"relay","status":"active","currentTurnPersonId":5,"participants":[{"personId":5,"displayName":" "}]})",
              " - Čekáš na tah", DrawingTileAction::waitingChip},
          Case{"finished", R"({"mode":"relay","status":"finished"})", "finished - ",
               DrawingTileAction::finishedChip},
          Case{"finished, can finish", R"({"mode":"relay","status":"finished","canFinish":true})",
               "finished - ", DrawingTileAction::endGame},
      }) {
    SCOPED_TRACE(c.label);
    const CreativeGame game = gameOf(c.game);
    const QString subtitle = QString::fromUtf8(c.subtitle);
    // A row's subtitle leaves out the mode title, and its shape says where the title goes. " -
    // hlasovat" starts with the separator, so the title is put before it; "finished - " does not,
    // so the title is put after it.
    const QString expected = subtitle.startsWith(u" - ") ? relay + subtitle : subtitle + relay;
    EXPECT_EQ(_gameSubtitle(game), expected);
    EXPECT_EQ(_GameTileAction(game), c.action);
  }
  // The locale is shared by the whole process and this plain TEST has no fixture to restore it.
  // Without the switch back to "cs" below, later tests that compare Czech texts could run in
  // English.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(
      _gameSubtitle(gameOf(
          R"({"mode":"relay","status":"active","currentTurnPersonId":5,"participants":[{"personId":5,"displayName":"Ela"}]})")),
      _modeTitle(CreativeGameMode::relay) + QStringLiteral(" - Ela is on turn"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

class DrawingHubTest : public drawing_test::DrawingScreenEnv {};

TEST_F(DrawingHubTest, ATokenThatArrivesLaterIsKept) {
  DrawingGamesScreen::Services s = services();
  // The token source suspends for 50 ms, so the page is already built and pushed when the token
  // comes. The check passes only if the page stores the late result.
  s.accessToken = []() -> QCoro::Task<std::optional<QString>> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return QStringLiteral("later-token");
  };
  screen = push(new DrawingGamesScreen(s));
  EXPECT_TRUE(waitFor([&] { return screen->accessToken() == u"later-token"; }));
}

// The token is read again for each sheet that shows server pictures: one renewed while the page
// stayed open is the one they are fetched with.
TEST_F(DrawingHubTest, EachPictureSheetTakesTheTokenAsItIsNow) {
  DrawingGamesScreen::Services s = services();
  // The counter is shared through a pointer, so copies of the token function go on counting
  // together. Opening the page takes "token-1", and the detail sheet's own read is then seen as
  // "token-2".
  auto issued = std::make_shared<int>(0);
  s.accessToken = [issued]() -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("token-%1").arg(++*issued);
  };
  screen = push(new DrawingGamesScreen(s));
  ASSERT_TRUE(waitFor([&] { return screen->accessToken() == u"token-1"; }));
  CreativeGame game;
  game.id = 4;
  // The detail flow is started without waiting for its end, as nothing here closes the sheet. The
  // token is the one thing awaited.
  spawn(screen->_showGameDetail(game), QStringLiteral("test.detail"));
  EXPECT_TRUE(waitFor([&] { return screen->accessToken() == u"token-2"; }));
}

TEST_F(DrawingHubTest, AcceptTappedTwiceSendsOneJoin) {
  OtherPlayer eva(client, 8);
  const CreativeGame invite = runTask(
      eva.api->createCreativeGame(CreativeGameMode::relay, QStringLiteral("Evina hra"), {7},
                                  _defaultSettingsFor(CreativeGameMode::relay, 2), std::nullopt));
  openHub();
  ASSERT_EQ(screen->gamesState(), u"list");
  QAbstractButton* accept = screen->actionOf(invite.id);
  ASSERT_TRUE(accept);
  EXPECT_EQ(accept->text(), u"Přijmout");
  // Holding the join answer freezes the first tap in the middle of its request, which is the
  // window a second tap has to fall into. The hold must be in place before the click.
  server().holdAnswers(QStringLiteral("/api/v2/creative-games/%1/join").arg(invite.id));
  accept->click();
  ASSERT_TRUE(waitFor([&] { return server().heldCount() == 1; }));
  // The rebuilt tile's button is disabled; a tap on the old one's action is ignored too.
  ASSERT_TRUE(screen->actionOf(invite.id));
  EXPECT_FALSE(screen->actionOf(invite.id)->isEnabled());
  // Calls the action directly, past the disabled button. It has to return while the first answer
  // is still held; a second request would raise the count checked below.
  runTask(screen->_joinGame(games.games()[0]));
  server().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return screen->messages().contains(u"Pozvánka byla přijata"); }));
  EXPECT_EQ(server().countRequests(QStringLiteral("POST"),
                                   QStringLiteral("/api/v2/creative-games/%1/join").arg(invite.id)),
            1);
  // Now the invited player's turn: "Draw" (the creator drew nothing yet, but the order is Eva's).
  ASSERT_TRUE(waitFor([&] { return !games.isLoading(); }));
}

TEST_F(DrawingHubTest, AFailedActionShowsItsMessageAndKeepsTheList) {
  OtherPlayer eva(client, 8);
  const CreativeGame invite = runTask(
      eva.api->createCreativeGame(CreativeGameMode::relay, QStringLiteral("Evina hra"), {7},
                                  _defaultSettingsFor(CreativeGameMode::relay, 2), std::nullopt));
  openHub();
  // The scripted 500 replaces the server's own answer to the next join, so it is set before the
  // click. Afterwards the button must be enabled again, so that the player can retry.
  client.server.scriptNext(devserver::Method::Post,
                           QStringLiteral("/api/v2/creative-games/%1/join").arg(invite.id),
                           devserver::ScriptedAnswer{.status = 500, .body = "{}"});
  screen->actionOf(invite.id)->click();
  ASSERT_TRUE(
      waitFor([&] { return screen->messages().contains(u"Pozvánku se nepodařilo přijmout"); }));
  EXPECT_EQ(screen->gamesState(), u"list");
  EXPECT_TRUE(screen->actionOf(invite.id)->isEnabled());
}

// Gives the dialog 36 campers, of which one is disabled. Names, nicknames and groups are chosen so
// that one search word can match through different fields, and the fillers are numerous enough to
// push the turn count to its limit.
class DrawingCreateDialogTest : public drawing_test::DrawingScreenEnv {
 protected:
  void SetUp() override {
    // The base set-up comes first because it creates the database and the data provider that
    // storeCampers uses.
    DrawingScreenEnv::SetUp();
    RecordList<Camper> campers = {
        camper(7, QStringLiteral("Jana"), QStringLiteral("Vedoucí"), QStringLiteral("Vedení"))};
    campers << camper(20, QStringLiteral("Eliška"), QStringLiteral("Nováková"),
                      QStringLiteral("Lišky"), QStringLiteral("Ela"));
    campers << camper(21, QStringLiteral("Petr"), QStringLiteral("Dvořák"),
                      QStringLiteral("Medvědi"), QStringLiteral("Novák"));
    campers << camper(22, QStringLiteral("Anna"), QStringLiteral("Černá"),
                      QStringLiteral("Novákovi"));
    campers << camper(23, QStringLiteral("Karel"), QStringLiteral("Veselý"));
    // This camper serves as a signed-in user who is disabled, and must be missing from both the
    // selection and the candidates.
    auto off = camper(24, QStringLiteral("Vypnutý"), QStringLiteral("Aaa"));
    off->bDisabled = 1;
    campers << off;
    // Ids 100 to 129 get the surnames "Z00" to "Z29". The zero padding keeps plain text order
    // equal to number order.
    for (int i = 0; i < 30; ++i)
      campers << camper(100 + i, QStringLiteral("Dítě"),
                        QStringLiteral("Z%1").arg(i, 2, 10, QChar(u'0')));
    storeCampers(campers);
  }
  // Returns while the dialog is still showing, so a test can work on it and then close it with
  // finish. The user id is passed as text, and "7" is the stored leader.
  CreateDrawingGameDialog* open(CreativeGameMode mode,
                                std::optional<QString> user = QStringLiteral("7")) {
    auto* dialog = new CreateDrawingGameDialog(window.get(), mode, _modeTitle(mode), data.get(),
                                               std::move(user));
    dialog->open();
    return dialog;
  }
};

TEST_F(DrawingCreateDialogTest, TelephonePromptOwnCamperAndTheTurnCount) {
  CreateDrawingGameDialog* dialog = open(CreativeGameMode::telephone);
  EXPECT_EQ(dialog->promptField()->toPlainText(), u"Nakresli něco z tábora");
  EXPECT_EQ(dialog->titleField()->text(), _modeTitle(CreativeGameMode::telephone));
  // One's own camper is ticked, and the turn count is twice the selection in the telephone.
  EXPECT_EQ(dialog->selectedPersonIds(), QList<qint64>({7}));
  EXPECT_EQ(dialog->maxTurns(), 2);
  dialog->setTicked(20, true);
  dialog->setTicked(21, true);
  EXPECT_EQ(dialog->maxTurns(), 6);
  // Adds ids 100 to 126 to the three already ticked, giving 30 people. Twice that would be 60
  // turns, so the count stops at 50.
  for (int i = 0; i < 27; ++i) dialog->setTicked(100 + i, true);
  EXPECT_EQ(dialog->selectedPersonIds().size(), 30);
  EXPECT_EQ(dialog->maxTurns(), 50);
  // Each untick follows the selection down to the last one; unticking that one keeps the count.
  for (const qint64 id : QList<qint64>(dialog->selectedPersonIds())) dialog->setTicked(id, false);
  EXPECT_EQ(dialog->maxTurns(), 2);
  EXPECT_FALSE(dialog->createButton()->isEnabled());
  // Stepping is limited too: 2 + 60 ends at 50, and 3 fewer from there is 47, so the excess is not
  // remembered.
  dialog->stepTurns(60);
  EXPECT_EQ(dialog->maxTurns(), 50);
  dialog->stepTurns(-3);
  EXPECT_EQ(dialog->maxTurns(), 47);
  dialog->finish(std::nullopt);

  // A relay has no prompt; a disabled own camper is not ticked.
  dialog = open(CreativeGameMode::relay, QStringLiteral("24"));
  EXPECT_TRUE(dialog->promptField()->toPlainText().isEmpty());
  EXPECT_TRUE(dialog->selectedPersonIds().isEmpty());
  // With nobody ticked the relay still starts with 4 turns, so this number does not come from the
  // selection.
  EXPECT_EQ(dialog->maxTurns(), 4);
  EXPECT_FALSE(dialog->candidateIds().contains(24));
  dialog->finish(std::nullopt);
}

TEST_F(DrawingCreateDialogTest, TheSearchIsTrimmedAndLowerCasedOverNameNicknameAndGroup) {
  CreateDrawingGameDialog* dialog = open(CreativeGameMode::relay);
  // Sorted by surname and name as plain text: "Č" comes after "Z".
  ASSERT_GE(dialog->candidateIds().size(), 4);
  // Dvořák, Nováková and Vedoucí lead the list. Černá is last, even after the "Z" fillers, since
  // the comparison goes by character code and not by Czech collation.
  EXPECT_EQ(dialog->candidateIds().mid(0, 3), QList<qint64>({21, 20, 7}));
  EXPECT_EQ(dialog->candidateIds().last(), 22);
  dialog->searchField()->setText(QStringLiteral("  NOVÁK "));
  // Dvořák by nickname, Nováková by surname, Černá by group.
  EXPECT_EQ(dialog->candidateIds(), QList<qint64>({21, 20, 22}));
  dialog->searchField()->setText(QStringLiteral("nikdo"));
  EXPECT_TRUE(dialog->candidateIds().isEmpty());
  dialog->finish(std::nullopt);
}

TEST_F(DrawingCreateDialogTest, ACreatedGameSendsTheTurnsAndNoBlankPrompt) {
  openHub();
  // The flow is kept as a task because it waits for the dialog. It is finished with runTask once
  // the create button has been clicked.
  auto creating = screen->_createGame(CreativeGameMode::challenge);
  ASSERT_TRUE(waitFor([&] { return qobject_cast<CreateDrawingGameDialog*>(overlay()); }));
  auto* dialog = qobject_cast<CreateDrawingGameDialog*>(overlay());
  // A title of blanks counts as no title, so the request carries the mode's title instead. The
  // emptied prompt is left out of the JSON altogether.
  dialog->titleField()->setText(QStringLiteral("   "));
  dialog->promptField()->clear();
  dialog->setTicked(20, true);
  dialog->setTicked(21, true);
  // A challenge counts one turn for each person: 7, 20 and 21 give 3, where the telephone would
  // give 6. Two steps up make the 5 that the settings are compared with.
  EXPECT_EQ(dialog->maxTurns(), 3);
  dialog->stepTurns(2);
  dialog->createButton()->click();
  runTask(std::move(creating));
  EXPECT_TRUE(screen->messages().contains(u"Hra byla vytvořena"));
  // Takes the first POST whose path is exactly the collection's, so a request below a single game
  // does not match. Without one it returns null JSON, and the comparisons below fail.
  const auto posts = [&] {
    for (const auto& request : server().requests()) {
      if (request.method == QStringLiteral("POST") &&
          request.path == QStringLiteral("/api/v2/creative-games"))
        return request.json().value_or(Json());
    }
    return Json();
  };
  const Json body = posts();
  EXPECT_EQ(body.value("title", ""), _modeTitle(CreativeGameMode::challenge).toStdString());
  EXPECT_FALSE(body.contains("prompt"));
  EXPECT_EQ(body["participantPersonIds"], Json::array({7, 20, 21}));
  EXPECT_EQ(body["settings"], _defaultSettingsFor(CreativeGameMode::challenge, 5));
  ASSERT_EQ(games.games().size(), 1);
  EXPECT_EQ(screen->gameTiles().size(), 1);
}

}  // namespace drawing_games_screen_test_detail
