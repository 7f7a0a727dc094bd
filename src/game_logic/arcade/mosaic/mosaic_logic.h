#pragma once
// Mosaic: a picture under a dark grid of N × N tiles, uncovered one tile at a time in a random
// order; the player picks the picture among four options. A right pick scores 100 less
// (100 div N²) for every tile uncovered so far, a wrong one nothing; five rounds make a game, each
// over a picture drawn anew from all of them.
//
// Tile i is column i mod N, row i div N, counted from the top left.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class GameRandom;

enum class MosaicVariant { easy, medium, hard };

struct MosaicVariantInfo {
  const char* id;
  int gridSize;
  int tileIntervalMs;  // one tile uncovered every so often
};

const MosaicVariantInfo& mosaicVariantInfo(MosaicVariant variant);
std::optional<MosaicVariant> mosaicVariantOf(const QString& id);

class GameMosaicLogic {
 public:
  static constexpr int kRounds = 5;
  static constexpr int kOptions = 4;
  static constexpr int kMinimumPictures = 4;

  // A new game over `files` (at least four) with its first round dealt, from the class's
  // generator unless one is given (`random` lives as long as the game).
  GameMosaicLogic(QStringList files, MosaicVariant variant);
  GameMosaicLogic(QStringList files, MosaicVariant variant, GameRandom& random);

  MosaicVariant variant() const { return _variant; }
  int gridSize() const { return mosaicVariantInfo(_variant).gridSize; }
  int totalTiles() const { return gridSize() * gridSize(); }
  // The round being played, 0 to kRounds − 1; it stays at the last once the game is over.
  int round() const { return _round; }
  int score() const { return _score; }
  bool answered() const { return _answered; }
  bool isOver() const { return _over; }
  const QString& correctFile() const { return _correctFile; }
  const QStringList& options() const { return _options; }
  const QList<int>& revealOrder() const { return _revealOrder; }
  int revealedCount() const { return _revealedCount; }
  bool allRevealed() const { return _revealedCount >= totalTiles(); }
  QSet<int> revealedIndices() const;
  // What a right pick would score now.
  int pointsNow() const;

  // One more tile; nothing once all show or the round is answered.
  void revealNext();
  // The pick of the round: true when it is the picture. A second pick changes nothing (false).
  bool guess(const QString& file);
  // After an answered round: the next round, or, after the last, the end of the game (true).
  bool advance();

 private:
  void _generateRound();
  GameRandom* _random;
  MosaicVariant _variant;
  QStringList _files;
  int _round = 0;
  int _score = 0;
  bool _answered = false;
  bool _over = false;
  QString _correctFile;
  QStringList _options;
  QList<int> _revealOrder;
  int _revealedCount = 0;
};
