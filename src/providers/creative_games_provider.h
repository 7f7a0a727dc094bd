#pragma once
// The drawing games' one state holder: the summary counts and the user's games, reloaded from the
// server, and every server operation of the drawing games, after which the list is reloaded.
//
// `error` belongs to the load alone: it is the failure of the latest load, set only when that load
// leaves no games to show. A failed create, join, end or turn answers none or false and leaves
// `error` and the list alone, so the hub keeps showing the games beside the action's own message.
//
// Loads are not queued: the latest one started is the one that counts. An answer to an earlier
// load is dropped, and loading lasts until the latest ends. Unforced loads do not start while one
// runs. `clear` (sign-out) drops the held games, and anything still on its way then lands nowhere.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/creative_game_records.h"
#include "providers/server_state_holder.h"
#include "utils/latest_request.h"

ORVIK_LATEST_REQUEST_WINS(kCreativeGamesLoad, "CreativeGamesProvider::load");

class CreativeGamesProvider : public ServerStateHolder {
  Q_OBJECT
 public:
  explicit CreativeGamesProvider(ApiService* api, QObject* parent = nullptr)
      : ServerStateHolder(api, parent) {}

  const CreativeGameSummary& summary() const { return _summary; }
  const QList<CreativeGame>& games() const { return _games; }

  // Never fails outward.
  QCoro::Task<void> load(bool forceRefresh = false);

  struct CreateRequest {
    int maxTurns = 4;
    CreativeGameMode mode = CreativeGameMode::relay;
    QList<qint64> participantPersonIds;
    std::optional<QString> prompt;
    QString title;
  };
  // The new game first in the list, then a forced reload; none on failure.
  QCoro::Task<std::optional<CreativeGame>> createDrawingGame(CreateRequest request);
  QCoro::Task<std::optional<CreativeGame>> joinGame(qint64 gameId);
  QCoro::Task<bool> finishGame(qint64 gameId);

  struct DrawingTurn {
    int canvasHeight = 0;
    int canvasWidth = 0;
    QString fileName;
    QString filePath;
    qint64 gameId = 0;
  };
  QCoro::Task<bool> submitDrawingTurn(DrawingTurn turn);
  QCoro::Task<bool> submitGuessTurn(qint64 gameId, QString guess);
  QCoro::Task<bool> submitVoteTurn(qint64 gameId, std::optional<qint64> votedPersonId,
                                   qint64 votedTurnId);

  // Only forward: no state changes, failures pass on.
  QCoro::Task<QList<CreativeTurn>> fetchTurns(qint64 gameId);
  QCoro::Task<CreativeGameTurnsResponse> fetchTurnsResponse(qint64 gameId);
  QCoro::Task<QString> downloadBaseImage(QString url);

  // Back to the start state (sign-out).
  void clear();

 private:
  // Replaces every held game of the same id by `game`, in place.
  void replaceGame(const CreativeGame& game);
  // The forced reload after a successful operation; false when the holder went away meanwhile.
  QCoro::Task<bool> reloadAfterChange();
  void noteActionFailure(const char* what, std::exception_ptr failure);

  CreativeGameSummary _summary;
  QList<CreativeGame> _games;
  LatestRequest _loads{kCreativeGamesLoad};
  quint64 _generation = 0;  // counted up by clear
};
