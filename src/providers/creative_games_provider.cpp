/*
 * Keeps the summary and the list of games in step with the server. A load fetches both parts one
 * after the other; an action that succeeds updates the held list where it got a game back, then
 * forces a load. The coroutines that change state note the generation before their first await and
 * compare it afterwards, so an answer that arrives after `clear` changes nothing. Actions turn a
 * std::exception into an empty or false result, while the plain fetches let it pass.
 */
#include "providers/creative_games_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"

namespace creative_games_provider_detail {

// The pointer cannot be inspected directly, so the failure is rethrown here to sort it by type.
QString failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return describeError(failure);
  }
}

}  // namespace creative_games_provider_detail

using creative_games_provider_detail::failureText;

QCoro::Task<void> CreativeGamesProvider::load(bool forceRefresh) {
  if (_isLoading && !forceRefresh) co_return;
  QPointer<CreativeGamesProvider> self(this);
  ApiService* api = _api;
  const LatestRequest::Ticket mine = _loads.start();
  const quint64 generation = _generation;
  // `self` is tested first, so the members are read only while the holder lives. If a forced load
  // B starts while A waits, A's ticket is no longer the latest: A returns at its next check and
  // leaves `_isLoading` for B to reset.
  const auto current = [&] { return self && _loads.isLatest(mine) && generation == _generation; };
  _isLoading = true;
  _error.reset();
  notifyListeners();

  std::optional<CreativeGameSummary> summary;
  std::optional<QList<CreativeGame>> games;
  std::exception_ptr pending;
  try {
    summary = co_await api->fetchCreativeGameSummary();
  } catch (const std::exception&) {
    // A failed summary does not stop the list from being fetched. If both fail, the second failure
    // replaces this one.
    pending = std::current_exception();
  }
  if (!current()) co_return;
  try {
    games = co_await api->fetchCreativeGames();
  } catch (const std::exception&) {
    pending = std::current_exception();
  }
  if (!current()) co_return;
  // Each part that arrived replaces the held one; a part that failed keeps its old value.
  if (summary) _summary = *summary;
  if (games) _games = std::move(*games);
  try {
    // With three games held, a failed list fetch keeps them and sets no error. A failed summary
    // beside a list that came back empty does set one.
    if (pending && _games.isEmpty()) _error = failureText(pending);
  } catch (...) {
    // Catches a throw from building the text, so that the reset of `_isLoading` below is still
    // reached.
    _error = describeError(std::current_exception());
  }
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<bool> CreativeGamesProvider::reloadAfterChange() {
  QPointer<CreativeGamesProvider> self(this);
  // Forced, because a load already running may have asked the server before the change; the new
  // ticket makes its answer count for nothing.
  co_await load(true);
  co_return static_cast<bool>(self);
}

void CreativeGamesProvider::noteActionFailure(const char* what, std::exception_ptr failure) {
  // The screen shows its own short message; the reason goes to the debug log only.
  ORVIK_DEBUG_LOG(QStringLiteral("[Drawing] %1 failed: %2")
                      .arg(QString::fromLatin1(what), describeError(failure)));
}

// A game that is not held is not added here; it can only come in with the reload that follows.
void CreativeGamesProvider::replaceGame(const CreativeGame& game) {
  for (CreativeGame& held : _games) {
    if (held.id == game.id) held = game;
  }
}

QCoro::Task<std::optional<CreativeGame>> CreativeGamesProvider::createDrawingGame(
    CreateRequest request) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  std::optional<CreativeGame> created;
  try {
    created = co_await _api->createCreativeGame(
        request.mode, request.title, request.participantPersonIds,
        _defaultSettingsFor(request.mode, request.maxTurns), request.prompt);
  } catch (const std::exception&) {
    if (self) noteActionFailure("create", std::current_exception());
    co_return std::nullopt;
  }
  // The server has created the game even if `clear` ran meanwhile, so the caller still gets it,
  // but the emptied list stays empty.
  if (!self || generation != _generation) co_return created;
  // Skipping the new id among the held games avoids a double entry: held 7 and 5 with a created 9
  // gives 9, 7, 5.
  QList<CreativeGame> games{*created};
  for (const CreativeGame& game : _games) {
    if (game.id != created->id) games.append(game);
  }
  _games = std::move(games);
  notifyListeners();
  co_await reloadAfterChange();
  co_return created;
}

QCoro::Task<std::optional<CreativeGame>> CreativeGamesProvider::joinGame(qint64 gameId) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  std::optional<CreativeGame> joined;
  try {
    joined = co_await _api->joinCreativeGame(gameId);
  } catch (const std::exception&) {
    if (self) noteActionFailure("join", std::current_exception());
    co_return std::nullopt;
  }
  if (!self || generation != _generation) co_return joined;
  replaceGame(*joined);
  notifyListeners();
  co_await reloadAfterChange();
  co_return joined;
}

QCoro::Task<bool> CreativeGamesProvider::finishGame(qint64 gameId) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  std::optional<CreativeGame> finished;
  try {
    finished = co_await _api->finishCreativeGame(gameId);
  } catch (const std::exception&) {
    if (self) noteActionFailure("finish", std::current_exception());
    co_return false;
  }
  // True even when the local update is dropped, since the result speaks for the server's operation
  // alone.
  if (!self || generation != _generation) co_return true;
  replaceGame(*finished);
  notifyListeners();
  co_await reloadAfterChange();
  co_return true;
}

QCoro::Task<bool> CreativeGamesProvider::submitDrawingTurn(DrawingTurn turn) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  try {
    co_await _api->submitCreativeGameDrawing(turn.gameId, turn.filePath, turn.fileName,
                                             turn.canvasWidth, turn.canvasHeight);
  } catch (const std::exception&) {
    if (self) noteActionFailure("drawing turn", std::current_exception());
    co_return false;
  }
  // No held game is edited after a turn; the list changes only through this reload, which the
  // caller waits for.
  if (self && generation == _generation) co_await reloadAfterChange();
  co_return true;
}

QCoro::Task<bool> CreativeGamesProvider::submitGuessTurn(qint64 gameId, QString guess) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  try {
    co_await _api->submitCreativeGameGuess(gameId, guess);
  } catch (const std::exception&) {
    if (self) noteActionFailure("guess turn", std::current_exception());
    co_return false;
  }
  if (self && generation == _generation) co_await reloadAfterChange();
  co_return true;
}

QCoro::Task<bool> CreativeGamesProvider::submitVoteTurn(qint64 gameId,
                                                        std::optional<qint64> votedPersonId,
                                                        qint64 votedTurnId) {
  QPointer<CreativeGamesProvider> self(this);
  const quint64 generation = _generation;
  try {
    // The service takes the turn before the person, the reverse of this method's own parameters.
    co_await _api->submitCreativeGameVote(gameId, votedTurnId, votedPersonId);
  } catch (const std::exception&) {
    if (self) noteActionFailure("vote turn", std::current_exception());
    co_return false;
  }
  if (self && generation == _generation) co_await reloadAfterChange();
  co_return true;
}

QCoro::Task<QList<CreativeTurn>> CreativeGamesProvider::fetchTurns(qint64 gameId) {
  co_return co_await _api->fetchCreativeGameTurns(gameId);
}

QCoro::Task<CreativeGameTurnsResponse> CreativeGamesProvider::fetchTurnsResponse(qint64 gameId) {
  co_return co_await _api->fetchCreativeGameTurnsResponse(gameId);
}

QCoro::Task<QString> CreativeGamesProvider::downloadBaseImage(QString url) {
  co_return co_await _api->downloadCreativeGameImage(url);
}

void CreativeGamesProvider::clear() {
  // Raising the generation makes loads and actions under way fail their check. A load dropped that
  // way returns before its own reset of `_isLoading`, so the flag has to be reset here.
  ++_generation;
  _summary = CreativeGameSummary::empty;
  _games.clear();
  _isLoading = false;
  _error.reset();
  notifyListeners();
}
