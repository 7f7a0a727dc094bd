#pragma once
// The games' screens below "/home": the catalogue of "/home/games" and the page of each
// single-player game that has registered one (registerArcadeGamePage); the other games keep the
// route table's stand-in.

#include <QString>
#include <functional>

#include "navigation/router.h"

class QWidget;

// The catalogue.
QWidget* buildGamesListScreen();
// "<segment>": the registered game's page, else what `fallback` builds.
AppRoute arcadeGameRoute(const QString& segment, std::function<QWidget*()> fallback);
