#pragma once
// What the games share that hold one game of their logic while it is shown (a board, a round, a
// run): who they are, with their help table, first variant and save moments, said once as data;
// the game held, whose logic writes the saved state and reads it back; and the variant it is of.
//
// A game gives what differs: when its game is over, its score, what a restored game sets beside
// the game and its variant (the clock, the view), and its texts, variants, view, moves and results.
// A game whose saved state is not its logic's plain text reads it with its own readHeldGame; a
// game that holds no saved state has only its setup answered.

#include <optional>
#include <utility>

#include "screens/games/arcade_game_plugin.h"

struct HeldGameSetup {
  ArcadeGameIdentity identity;
  const char* helpId;  // none: no help
  const char* defaultVariant;
  int saveMoments;  // ArcadeSaveMoment flags
};

// Answers who a game is, its help, first variant and save moments from its setup.
class SetUpGamePlugin : public ArcadeGamePlugin {
 public:
  explicit SetUpGamePlugin(const HeldGameSetup& setup) : _setup(setup) {}

  ArcadeGameIdentity identity() const final { return _setup.identity; }
  std::optional<QString> helpId() const final {
    if (!_setup.helpId) return std::nullopt;
    return QString::fromUtf8(_setup.helpId);
  }
  QString defaultVariant() const final { return QString::fromUtf8(_setup.defaultVariant); }
  int saveMoments() const final { return _setup.saveMoments; }

 private:
  HeldGameSetup _setup;
};

// The game a saved state reads back as; throws when it does not read. A game whose saved state is
// more than its logic's text gives its own specialisation beside its plugin.
template <typename Game>
Game readHeldGame(const ArcadeSavedGame& saved) {
  return Game::fromJson(saved.stateJson);
}

template <typename Game>
class HeldGamePlugin : public SetUpGamePlugin {
 public:
  explicit HeldGamePlugin(const HeldGameSetup& setup)
      : SetUpGamePlugin(setup), _variantId(QString::fromUtf8(setup.defaultVariant)) {}

  QString stateJson() const override { return _game ? _game->toJson() : QString(); }
  // Read first: a text that does not read throws and leaves the shown game as it was.
  void restore(const ArcadeSavedGame& saved) override {
    Game game = readHeldGame<Game>(saved);
    _game = std::move(game);
    _variantId = saved.variant;
    _restored(saved);
  }

  const std::optional<Game>& game() const { return _game; }

 protected:
  // What a restored game sets beside the game and its variant.
  virtual void _restored(const ArcadeSavedGame& saved) { Q_UNUSED(saved) }

  std::optional<Game> _game;
  QString _variantId;
};
