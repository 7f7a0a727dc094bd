#pragma once
// Vanished: a grid of pictures shows for a few seconds to memorise; then it shows again,
// reshuffled and one picture short, and the player picks the vanished one among four candidates
// (the vanished picture and three that were not in the grid). A right pick scores ten times the
// level and opens the next level, whose grid may be larger; a wrong pick costs one of three lives
// and deals a new grid at the same level. The game ends with the last life.
//
// A grid runs memorize → recall: picks are taken only in recall, so a tap while memorising (when
// the candidates are not shown) never counts.

#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_game.h"
#include "game_logic/arcade/variant_table.h"

enum class VanishedVariant { easy, medium, hard };

struct VanishedVariantInfo {
  const char* id;
  int baseGrid;  // pictures in the grid at level 1
  int memorizeSeconds;
};

template <>
struct arcade_variants::Table<VanishedVariant> {
  static constexpr VanishedVariantInfo kRows[] = {
      {"easy", 4, 5},
      {"medium", 6, 4},
      {"hard", 8, 3},
  };
};

enum class VanishedPhase { memorize, recall };

enum class VanishedPick {
  ignored,  // not in recall, or the game is over
  right,
  wrong,
};

class GameVanishedLogic : public PictureGameLogic<VanishedVariant>, public LevelClimb {
 public:
  static constexpr int kLives = 3;
  static constexpr int kCandidates = 4;
  static constexpr int kMaxGrid = 12;
  static constexpr int kMinimumPictures = 7;

  // A new game at level 1 over `images` (at least seven) with its first grid dealt and shown
  // (from the class's generator unless one is given).
  // `random` lives as long as the game.
  GameVanishedLogic(QStringList images, VanishedVariant variant,
                    GameRandom& random = GameRandom::forClass(u"vanished"));

  // min(12, base + (level − 1) div 2).
  int roundCount() const;
  // The grid as shown while memorising, the vanished picture, the grid shown for the pick and the
  // candidates.
  const QStringList& roundImages() const { return _roundImages; }
  const QString& missing() const { return _missing; }
  const QStringList& remaining() const { return _remaining; }
  const QStringList& candidates() const { return _candidates; }
  // Columns of the grid in both phases: max(2, ⌈√(pictures of the grid)⌉).
  int columns() const;
  static int columnsFor(int pictures);

  // Judges `file` as the vanished picture: right adds 10 × level, raises the level and deals;
  // wrong costs a life and deals again at the same level, or with the last life ends the game
  // (the grid stays). Nothing once over.
  bool guess(const QString& file);

  // ---- The grid's flow ----
  VanishedPhase phase() const { return _phase; }
  int memorizeSecondsLeft() const { return _secondsLeft; }
  // Shows the dealt grid again for the variant's memorising time.
  void startMemorize();
  // One second of the memorising time; at its end the pick begins. True when it changed anything.
  bool tickMemorize();
  // A pick in recall: judged by `guess`, then the next grid is memorised (unless the game ended).
  VanishedPick pick(const QString& file);

 private:
  void _generateRound();
  QStringList _roundImages;
  QString _missing;
  QStringList _remaining;
  QStringList _candidates;
  VanishedPhase _phase = VanishedPhase::memorize;
  int _secondsLeft = 0;
};
