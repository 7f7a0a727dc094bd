#pragma once
// The QR orienteering games the user can play, cached locally for offline use.
//
// So far the game list and its reload (with the no-connection flag and the error text the games
// catalogue shows): fetchGames asks the games loader that the QR game
// endpoints provide; until they exist there is none, nothing is fetched and the list stays as it
// is, so a route that looks a game up by id finds only games already held.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "utils/change_notifier.h"

class ApiService;
class DatabaseService;

class QrGamesProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Answers the games from the server; fails with the request's failure.
  using GamesLoader = std::function<QCoro::Task<QList<QrGame>>()>;

  QrGamesProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  const QList<QrGame>& games() const { return _games; }
  bool isLoading() const { return _isLoading; }
  bool isOffline() const { return _isOffline; }
  // The last fetch failed and nothing was held to show instead.
  bool hasNoConnection() const { return _noConnection; }
  // Set by the holder's other loads when they fail without held data; cleared when a fetch starts.
  const std::optional<QString>& error() const { return _error; }

  void setGamesLoader(GamesLoader loader) { _loader = std::move(loader); }

  // Loading while it runs (notified on both edges); a failed reload keeps the games held and
  // marks the list offline when there are any. Never fails.
  QCoro::Task<void> fetchGames() {
    QPointer<QrGamesProvider> self(this);
    _isLoading = true;
    _noConnection = false;
    _error.reset();
    notifyListeners();
    if (_loader) {
      const GamesLoader load = _loader;
      bool failed = false;
      QList<QrGame> games;
      try {
        games = co_await load();
      } catch (const std::exception&) {
        failed = true;
      }
      if (!self) co_return;
      if (failed) {
        _isOffline = !_games.isEmpty();
        _noConnection = _games.isEmpty();
      } else {
        _games = games;
        _isOffline = false;
      }
    }
    _isLoading = false;
    notifyListeners();
  }

 private:
  ApiService* _api;
  DatabaseService* _database;
  QList<QrGame> _games;
  bool _isLoading = false;
  bool _isOffline = false;
  bool _noConnection = false;
  std::optional<QString> _error;
  GamesLoader _loader;
};
