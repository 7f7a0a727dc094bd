#pragma once
// What a picture game's logic deals from: its random source, its variant and its pictures. The
// games derive from this and keep their own rules.

#include <QStringList>
#include <utility>

#include "game_logic/arcade/game_random.h"

template <typename Variant>
class PictureGameLogic {
 public:
  Variant variant() const { return _variant; }

 protected:
  // `random` lives as long as the game.
  PictureGameLogic(QStringList images, Variant variant, GameRandom& random)
      : _random(&random), _variant(variant), _images(std::move(images)) {}

  GameRandom* _random;
  Variant _variant;
  QStringList _images;
};
