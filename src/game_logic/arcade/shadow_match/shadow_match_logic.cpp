/*
 * Deals the picture rounds, runs their clock and scores the answers. A tap and a time-out both go
 * through one helper, which stores the answer while guess already deals the next round; the stored
 * answer then blocks ticks and picks until nextRound clears it and refills the clock.
 */
#include "game_logic/arcade/shadow_match/shadow_match_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_quiz_round.h"
#include "game_logic/arcade/variant_table.h"

GameShadowMatchLogic::GameShadowMatchLogic(QStringList images, ShadowMatchVariant variant,
                                           GameRandom& random)
    : PictureGameLogic(std::move(images), variant, random) {
  _tenthsLeft = roundTenths();
  _generateRound();
}

void GameShadowMatchLogic::_generateRound() {
  PictureQuizRound round = dealPictureQuizRound(_images, kOptions, *_random);
  _correctFile = std::move(round.correct);
  _options = std::move(round.options);
}

bool GameShadowMatchLogic::guess(const QString& file) {
  const bool right = file == _correctFile;
  if (right) _score += kPointsPerRight;
  if (_round < kRounds) {
    ++_round;
    _generateRound();
  } else {
    _finished = true;
  }
  return right;
}

double GameShadowMatchLogic::progress() const {
  return std::clamp(double(_tenthsLeft) / roundTenths(), 0.0, 1.0);
}

ShadowMatchAnswer GameShadowMatchLogic::_answerWith(const QString& file, bool timedOut) {
  ShadowMatchAnswer answer;
  // The round is copied before guess runs, because guess replaces the number, the picture and the
  // options with the next round's.
  answer.round = _round;
  answer.correct = _correctFile;
  answer.options = _options;
  answer.timedOut = timedOut;
  answer.picked = timedOut ? _correctFile : file;
  answer.right = guess(timedOut ? QString() : file);
  return answer;
}

bool GameShadowMatchLogic::tick() {
  if (_finished || _answer) return false;
  --_tenthsLeft;
  if (_tenthsLeft <= 0) {
    _tenthsLeft = 0;
    // Storing the answer stops the clock, so a round times out once.
    _answer = _answerWith(QString(), true);
  }
  return true;
}

std::optional<ShadowMatchAnswer> GameShadowMatchLogic::pick(const QString& file) {
  if (_finished || _answer || !_options.contains(file)) return std::nullopt;
  _answer = _answerWith(file, false);
  return _answer;
}

void GameShadowMatchLogic::nextRound() {
  // After the tenth round the answer stays, as no further round was dealt.
  if (!_answer || _finished) return;
  _answer.reset();
  _tenthsLeft = roundTenths();
}
