#pragma once
// What the logic boards that keep no saved game share (Picross, pipe connect): "easy" first,
// nothing saved (a saved text is refused), the zoom of the wide form, no help button in the
// portrait row, a leaderboard that follows the played variant, no keys, and a board dealt from
// the clock (a fixed test seed in tests) that is over once solved and scores by its own rule.
//
// A game gives its identity, texts and views, the deal of a board for a variant, and what it shows
// again once a board is dealt.

#include <optional>

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_plugin.h"
#include "utils/clock.h"

template <typename Game>
class DealtBoardPlugin : public ArcadeGamePlugin {
 public:
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsPlayedVariant() const override { return true; }
  bool keyDown(QKeyEvent* event) override {
    Q_UNUSED(event)
    return false;
  }

  void create(const QString& variant) override {
    _variantId = variant;
    GameRandom random(GameRandom::clockSeed(Clock::instance().now().toMSecsSinceEpoch()));
    _game = _deal(variant, random);
    _dealt();
  }
  void restore(const ArcadeSavedGame& saved) override {
    Q_UNUSED(saved)
    throw ArcadeRestoreError(resultGameId().toStdString() + " keeps no saved games");
  }
  bool isFinished() const override { return _game && _game->isSolved(); }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }

  const std::optional<Game>& game() const { return _game; }

 protected:
  virtual Game _deal(const QString& variant, GameRandom& random) const = 0;
  // A board was dealt: the view shows it.
  virtual void _dealt() = 0;

  std::optional<Game> _game;
  QString _variantId = QStringLiteral("easy");
};
