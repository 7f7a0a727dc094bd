#pragma once
// The routes of the QR orienteering games: the games list with a game's page and its scan screen,
// the organisers' management below "/home/games/qr", and below "/home" the QR log of a game and
// the checkpoint deep link.

#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "models/qr_game_models.h"
#include "navigation/router.h"

// A device position handed along with a QR game.
struct QrGamePosition {
  double latitude = 0;
  double longitude = 0;
};

// The extra value of the QR game routes: the game and the position, either may be absent.
class CameraSource;

struct QrGameRouteExtra {
  std::optional<QrGame> game;
  std::optional<QrGamePosition> position;
  // The camera the scan page reads codes with; empty: the machine's own.
  std::function<std::unique_ptr<CameraSource>()> camera = {};
};

struct QrGameRouteArguments {
  qint64 gameId = 0;
  std::optional<QrGame> game;
  std::optional<QrGamePosition> position;
  std::function<std::unique_ptr<CameraSource>()> camera;
};

// "qr" below "/home/games", with "manage" and the games' pages.
AppRoute qrGamesRoute();
// "qr-debug/:gameId" and "qr-scan/:code" below "/home".
QList<AppRoute> qrHomeRoutes();

// The QR game of a route: from the extra value, else from the games already loaded, else none.
std::optional<QrGameRouteArguments> qrGameFor(const RouteState& state);
// The first game with this id among the QR games loaded so far, if any.
std::optional<QrGame> findLoadedQrGame(qint64 id);
