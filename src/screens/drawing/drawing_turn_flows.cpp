// The hub's turn flows: a game's history, the draw turn (the base picture, the editor, the
// submission) and the guess and vote turns. Each keeps its game in its busy set while it loads
// or sends, and checks after every wait that the hub is still shown.

#include <QPointer>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/creative_games_provider.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/drawing/drawing_canvas.h"
#include "screens/drawing/drawing_games_screen.h"
#include "screens/drawing/drawing_turn_pictures.h"
#include "screens/drawing/drawing_turn_views.h"
#include "widgets/common/bottom_sheet.h"

namespace drawing_turn_flows_detail {

// The sheets open at their largest, 0.86, and can only be made smaller from there, down to 0.5.
BottomSheetOptions sheetOptions() {
  BottomSheetOptions options;
  options.initialFraction = 0.86;
  options.minFraction = 0.5;
  options.maxFraction = 0.86;
  return options;
}

// A game without a base turn gives an empty object, in which the picture searches find nothing, so
// callers need no separate case for it.
Json basePayload(const CreativeGameTurnsResponse& response) {
  return response.baseTurn ? response.baseTurn->payload : Json::object();
}

}  // namespace drawing_turn_flows_detail

using namespace drawing_turn_flows_detail;

// Shows the sheet at once with the game's title and lets the sheet load the turns itself through
// the loader. No busy mark is set here, as nothing is fetched before the sheet opens except the
// token.
QCoro::Task<void> DrawingGamesScreen::_showGameDetail(CreativeGame game) {
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  const qint64 id = game.id;
  GameDetailSheet::Loader loader = [games, id]() -> QCoro::Task<QList<CreativeTurn>> {
    // The sheet can outlive the provider, so the loader holds a weak pointer. The exception ends
    // up in GameDetailSheet::load, which shows its text in the error row.
    if (!games) throw std::runtime_error("The drawing games are gone");
    co_return co_await games->fetchTurns(id);
  };
  QPointer<DrawingGamesScreen> self(this);
  const std::optional<QString> token = co_await _freshToken();
  if (!isMounted(self)) co_return;
  auto* sheet = new GameDetailSheet(game, token, loader);
  co_await showModalBottomSheet(this, sheet, sheetOptions());
}

// Runs in two busy stretches, loading the base and sending the turn, with the editor between them.
// A base that cannot be had never stops the turn: the editor then opens on a blank canvas.
QCoro::Task<void> DrawingGamesScreen::_drawTurn(CreativeGame game) {
  // A second tap while the first is still loading or sending is dropped here.
  if (_drawingGameIds.contains(game.id)) co_return;
  QPointer<DrawingGamesScreen> self(this);
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  _drawingGameIds.insert(game.id);
  _rebuild();
  const QSize canvas = _canvasSizeFor(game);
  std::optional<QString> base;
  // Set once a message about the base has been shown, so the blank-canvas message appears only
  // when no other did, for instance on the first turn of a game.
  bool told = false;
  try {
    auto asking = games->fetchTurnsResponse(game.id);
    const CreativeGameTurnsResponse response = co_await std::move(asking);
    if (!isMounted(self)) co_return;
    // Only a link gives a base: an embedded picture is not downloaded.
    const std::optional<QString> link = _drawingImageUrlFrom(basePayload(response));
    if (!link) {
      // Earlier turns without a usable link are worth a message; a game with no turns at all
      // simply starts blank.
      if (!response.turns.isEmpty()) {
        _showDrawingSnackBar(tr2("Předchozí tah nemá obrázek pro podklad",
                                 "The previous turn has no image for the base"));
        told = true;
      }
    } else if (games) {
      auto downloading = games->downloadBaseImage(*link);
      const QString file = co_await std::move(downloading);
      if (!isMounted(self)) co_return;
      base = file;
      if (game.mode == CreativeGameMode::strip) {
        // A strip game continues from an image built out of the downloaded file. If none can be
        // built, the whole file stays the base.
        if (const std::optional<QString> strip = _buildStripBaseImage(file)) base = strip;
      }
      _showDrawingSnackBar(tr2("Podklad byl načten", "Base image loaded"));
      told = true;
    }
  } catch (const std::exception&) {
    if (!isMounted(self)) co_return;
    // The base may already be set when a later step throws, so it is dropped to match the message.
    base.reset();
    _showDrawingSnackBar(tr2("Podklad se nepodařilo načíst", "Could not load the base image"));
    told = true;
  }
  if (!isMounted(self)) co_return;
  if (!told) _showDrawingSnackBar(tr2("Začínáš na prázdném plátně", "Starting on a blank canvas"));
  // The mark is lifted before the editor opens: the time spent drawing does not count as busy, and
  // leaving the editor without a result needs no clean-up.
  _drawingGameIds.remove(game.id);
  _rebuild();

  auto editing =
      _services.openEditor(base, QStringLiteral("creative_game_%1_turn.jpg").arg(game.id), canvas);
  const std::optional<DrawingEditorResult> drawn = co_await std::move(editing);
  // No result means the editor was left without a drawing. The provider is checked again because
  // it may have gone while the user was drawing.
  if (!drawn || !isMounted(self) || !games) co_return;
  _drawingGameIds.insert(game.id);
  _rebuild();
  CreativeGamesProvider::DrawingTurn turn;
  turn.gameId = game.id;
  turn.filePath = drawn->path;
  turn.fileName = drawn->fileName;
  // The canvas size is the one computed before the editor opened and handed to it, not one read
  // back from the file.
  turn.canvasWidth = canvas.width();
  turn.canvasHeight = canvas.height();
  auto sending = games->submitDrawingTurn(turn);
  const bool sent = co_await std::move(sending);
  if (!isMounted(self)) co_return;
  _drawingGameIds.remove(game.id);
  _rebuild();
  _showMessage(sent ? tr2("Tah byl odeslán", "Turn submitted")
                    : tr2("Tah se nepodařilo odeslat", "Could not submit turn"));
}

// Fetches the picture, asks for the guess in a sheet and sends it. The busy mark covers the fetch
// and the sending, not the time the sheet is open.
QCoro::Task<void> DrawingGamesScreen::_guessTurn(CreativeGame game) {
  if (_guessingGameIds.contains(game.id)) co_return;
  QPointer<DrawingGamesScreen> self(this);
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  _guessingGameIds.insert(game.id);
  _rebuild();
  std::optional<QByteArray> bytes;
  std::optional<QString> url;
  try {
    auto asking = games->fetchTurnsResponse(game.id);
    const CreativeGameTurnsResponse response = co_await std::move(asking);
    const Json payload = basePayload(response);
    bytes = _drawingBytesFrom(payload);
    // The link is looked for only if there are no embedded bytes, so the sheet gets at most one of
    // the two.
    if (!bytes) url = _drawingImageUrlFrom(payload);
  } catch (const std::exception&) {
    // The sheet opens without a picture.
  }
  if (!isMounted(self)) co_return;
  _guessingGameIds.remove(game.id);
  _rebuild();
  const std::optional<QString> token = co_await _freshToken();
  if (!isMounted(self)) co_return;
  auto* sheet = new GuessSheet(bytes, url, token);
  const std::optional<QVariant> answer = co_await showModalBottomSheet(this, sheet, sheetOptions());
  if (!answer || !isMounted(self) || !games) co_return;
  const QString guess = answer->toString();
  // The sheet's close button answers an invalid value, whose text is empty, so it ends here
  // without sending anything.
  if (guess.isEmpty()) co_return;
  _guessingGameIds.insert(game.id);
  _rebuild();
  auto sending = games->submitGuessTurn(game.id, guess);
  const bool sent = co_await std::move(sending);
  if (!isMounted(self)) co_return;
  _guessingGameIds.remove(game.id);
  _rebuild();
  _showMessage(sent ? tr2("Tip byl odeslán", "Guess submitted")
                    : tr2("Tip se nepodařilo odeslat", "Could not submit guess"));
}

// Built like the guess turn, but the sheet answers with a position in the candidates, which is
// turned back into a turn here.
QCoro::Task<void> DrawingGamesScreen::_voteTurn(CreativeGame game) {
  if (_votingGameIds.contains(game.id)) co_return;
  QPointer<DrawingGamesScreen> self(this);
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  _votingGameIds.insert(game.id);
  _rebuild();
  QList<CreativeTurn> candidates;
  try {
    auto asking = games->fetchTurns(game.id);
    const QList<CreativeTurn> turns = co_await std::move(asking);
    for (const CreativeTurn& turn : turns) {
      // Only drawings can be voted for. From the turns draw, guess, draw the candidates are the
      // first and the third, so the answer 1 means the game's third turn.
      if (turn.actionType == CreativeTurnActionType::draw) candidates << turn;
    }
  } catch (const std::exception&) {
    // The sheet opens with its "No turns" row.
  }
  if (!isMounted(self)) co_return;
  _votingGameIds.remove(game.id);
  _rebuild();
  const std::optional<QString> token = co_await _freshToken();
  if (!isMounted(self)) co_return;
  auto* sheet = new VoteSheet(candidates, game.participants, token);
  const std::optional<QVariant> answer = co_await showModalBottomSheet(this, sheet, sheetOptions());
  // The close button answers an empty value.
  if (!answer || !answer->isValid() || !isMounted(self) || !games) co_return;
  const int index = answer->toInt();
  // The index counts in the same list the sheet was given, in the same order; reordering either
  // would send the vote to another drawing.
  if (index < 0 || index >= candidates.size()) co_return;
  const CreativeTurn chosen = candidates[index];
  _votingGameIds.insert(game.id);
  _rebuild();
  auto sending = games->submitVoteTurn(game.id, chosen.personId, chosen.id);
  const bool sent = co_await std::move(sending);
  if (!isMounted(self)) co_return;
  _votingGameIds.remove(game.id);
  _rebuild();
  _showMessage(sent ? tr2("Hlas byl odeslán", "Vote submitted")
                    : tr2("Hlas se nepodařilo odeslat", "Could not submit vote"));
}
