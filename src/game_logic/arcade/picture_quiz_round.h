#pragma once
// The deal of a picture quiz's round (mosaic, pixel reveal, shadow match): the right picture drawn
// from the game's pictures, and the options, that many of them holding it, in an order of their
// own.

#include <QString>
#include <QStringList>
#include <utility>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_game.h"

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

// The five rounds of a quiz that shows one picture more and more until it is picked among four
// options (mosaic, pixel reveal): each round over a picture drawn anew from all of them, one pick a
// round scoring what `Game::pointsNow` says at that moment, then the next round on `advance`.
//
// `Game` derives from this (its pictures, variant and random source held by the picture game's
// base), deals its first round in its constructor (`_dealRound`, once what it shows per round
// exists), starts what it shows anew in `_roundDealt` and may count a round once it is left in
// `_roundLeft`; it makes this class its friend for the two.
template <typename Game, typename Variant>
class PictureQuizRounds : public PictureGameLogic<Variant> {
 public:
  static constexpr int kRounds = 5;
  static constexpr int kOptions = 4;
  static constexpr int kMinimumPictures = 4;

  // The round being played, 0 to kRounds − 1; it stays at the last once the game is over.
  int round() const { return _round; }
  // The points of the picks so far.
  int score() const { return _score; }
  bool answered() const { return _answered; }
  bool lastCorrect() const { return _lastCorrect; }
  bool isOver() const { return _over; }
  const QString& correctFile() const { return _correctFile; }
  const QStringList& options() const { return _options; }

  // The pick of the round: true when it is the picture. A second pick changes nothing (false).
  bool guess(const QString& file) {
    if (_answered || _over) return false;
    _answered = true;
    _lastCorrect = file == _correctFile;
    if (_lastCorrect) _score += _game().pointsNow();
    return _lastCorrect;
  }
  // After an answered round: the next round, or, after the last, the end of the game (true).
  bool advance() {
    if (!_answered || _over) return _over;
    _game()._roundLeft();
    if (_round + 1 < kRounds) {
      ++_round;
      _dealRound();
      return false;
    }
    _over = true;
    return true;
  }

 protected:
  // `random` lives as long as the game.
  PictureQuizRounds(QStringList files, Variant variant, GameRandom& random)
      : PictureGameLogic<Variant>(std::move(files), variant, random) {}

  void _dealRound() {
    PictureQuizRound round = dealPictureQuizRound(this->_images, kOptions, *this->_random);
    _correctFile = std::move(round.correct);
    _options = std::move(round.options);
    _answered = false;
    _lastCorrect = false;
    _game()._roundDealt();
  }
  void _roundLeft() {}

 private:
  Game& _game() { return static_cast<Game&>(*this); }

  int _round = 0;
  int _score = 0;
  bool _answered = false;
  bool _lastCorrect = false;
  bool _over = false;
  QString _correctFile;
  QStringList _options;
};
