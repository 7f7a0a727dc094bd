#pragma once
// Shadow match: ten rounds, each one picture shown as a silhouette above four pictures; the player
// picks the one that casts it before the round's time runs out. A right pick scores 100, a wrong
// pick or a time-out nothing.
//
// The round clock counts whole tenths of a second, so a round of 15 s ends on its 150th tick and
// not a tick late. Once a round is answered its answer shows (the picked card, the right one, the
// round's own silhouette and options) until `nextRound`; picks and ticks in that pause are not
// taken, so a tap during the pause never answers the round that follows unseen.

#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_game.h"
#include "game_logic/arcade/variant_table.h"

enum class ShadowMatchVariant { easy, medium, hard };

struct ShadowMatchVariantInfo {
  const char* id;
  int roundTenths;  // the time of one round
};

template <>
struct arcade_variants::Table<ShadowMatchVariant> {
  static constexpr ShadowMatchVariantInfo kRows[] = {
      {"easy", 150},
      {"medium", 100},
      {"hard", 60},
  };
};

// An answered round as it shows until the next round: `picked` is the tapped picture, or on a
// time-out the right one (`timedOut` set).
struct ShadowMatchAnswer {
  int round = 0;
  QString picked;
  bool right = false;
  bool timedOut = false;
  QString correct;
  QStringList options;
};

class GameShadowMatchLogic : public PictureGameLogic<ShadowMatchVariant> {
 public:
  static constexpr int kRounds = 10;
  static constexpr int kPointsPerRight = 100;
  static constexpr int kOptions = 4;
  // Below this share of the round time the bar turns red.
  static constexpr double kRedBelow = 0.3;

  // A new game over `images` (at least four) with its first round drawn (from the class's
  // generator unless one is given).
  // `random` lives as long as the game.
  GameShadowMatchLogic(QStringList images, ShadowMatchVariant variant,
                       GameRandom& random = GameRandom::forClass(u"shadow-match"));

  const QStringList& images() const { return _images; }
  int score() const { return _score; }
  // The round being played, 1 to 10 (the tenth stays after its answer).
  int round() const { return _round; }
  bool isFinished() const { return _finished; }
  const QString& correctFile() const { return _correctFile; }
  const QStringList& options() const { return _options; }

  // Judges `file` against the current round: true and 100 points when it is the right picture;
  // then the next round is drawn, or after the tenth the game is finished.
  bool guess(const QString& file);

  // ---- The round as it is played ----
  int tenthsLeft() const { return _tenthsLeft; }
  int roundTenths() const { return arcade_variants::infoOf(_variant).roundTenths; }
  // The time left as a share of the round, 0 to 1.
  double progress() const;
  bool isTimeRed() const { return progress() < kRedBelow; }
  // A tenth of a second of the round. At 0 the round times out (a miss). True when it changed
  // anything; nothing while an answer shows or once finished.
  bool tick();
  // A tap on the option `file`: the round's answer, or none when it is not taken (an answer
  // already shows, the game is over, or `file` is not one of the shown options).
  std::optional<ShadowMatchAnswer> pick(const QString& file);
  // The answered round while it shows.
  const std::optional<ShadowMatchAnswer>& answer() const { return _answer; }
  // Ends the answer's pause: the drawn next round plays with the full time.
  void nextRound();
  // What the page shows: the answered round's while its answer shows, else the current one.
  int shownRound() const { return _answer ? _answer->round : _round; }
  QString shownSilhouette() const { return _answer ? _answer->correct : _correctFile; }
  QStringList shownOptions() const { return _answer ? _answer->options : _options; }

 private:
  void _generateRound();
  ShadowMatchAnswer _answerWith(const QString& file, bool timedOut);
  int _score = 0;
  int _round = 1;
  bool _finished = false;
  QString _correctFile;
  QStringList _options;
  int _tenthsLeft = 0;
  std::optional<ShadowMatchAnswer> _answer;
};
