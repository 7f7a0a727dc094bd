#pragma once
// The deal of a picture quiz's round (mosaic, pixel reveal, shadow match): the right picture drawn
// from the game's pictures, and the options, that many of them holding it, in an order of their
// own.

#include <QString>
#include <QStringList>

#include "game_logic/arcade/game_random.h"

struct PictureQuizRound {
  QString correct;
  QStringList options;
};

inline PictureQuizRound dealPictureQuizRound(QStringList files, int options, GameRandom& random) {
  random.shuffle(files);
  PictureQuizRound round{files.value(0), files.mid(0, options)};
  random.shuffle(round.options);
  return round;
}
