#pragma once
// The QR orienteering games the user can play, cached locally for offline use.
//
// So far only the construction exists: the game list starts empty and nothing is fetched, so a
// route that looks a game up by id finds none.

#include <QList>

#include "models/qr_game.h"
#include "utils/change_notifier.h"

class ApiService;
class DatabaseService;

class QrGamesProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  QrGamesProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  const QList<QrGame>& games() const { return _games; }
  bool isLoading() const { return _isLoading; }

 private:
  ApiService* _api;
  DatabaseService* _database;
  QList<QrGame> _games;
  bool _isLoading = false;
};
