#pragma once
// What the action games of the plain page share (bowling, the slingshot, the ball maze, the hill
// climber, balance, the drawn road): no help table, the "normal" variant first, the plain page
// without its help button, saving only when the game tab is left, a game advanced by the page on
// every frame, a leaderboard that follows the game started and not the pick, and a logic of the
// game's own that writes the saved state.
//
// A game gives its ids, texts, variants, views, moves and results, the logic of a new game, and
// where it lives otherwise; a game with a chooser of its own before each game gives only the
// chooser's type.

#include <QPointer>
#include <memory>
#include <utility>

#include "screens/games/arcade_game_plugin.h"

template <typename Logic>
class FrameGamePlugin : public ArcadeGamePlugin {
 public:
  std::optional<QString> helpId() const override { return std::nullopt; }
  QString defaultVariant() const override { return QStringLiteral("normal"); }
  int saveMoments() const override { return arcadeSaveOnGameTabLeft; }
  bool usesPlainPage() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsStart() const override { return true; }
  bool leaderboardFollowsPick() const override { return false; }
  bool advancesByFrames() const override { return true; }
  QString stateJson() const override { return _logic ? _logic->toJson() : QString(); }
  // A new game of `variant`, or the saved one (a text that cannot be read throws before anything
  // here changes); the view shows either at once.
  void create(const QString& variant) override {
    _variant = variant;
    _logic = _newLogic(variant);
    _gameTaken();
  }
  void restore(const ArcadeSavedGame& saved) override {
    std::unique_ptr<Logic> logic = Logic::fromJson(saved.stateJson);
    _logic = std::move(logic);
    _variant = saved.variant;
    _savedTaken();
    _gameTaken();
  }

  Logic* logic() const { return _logic.get(); }
  QString selectedVariant() const { return _variant; }

 protected:
  virtual std::unique_ptr<Logic> _newLogic(const QString& variant) const = 0;
  // What a restored game sets beside its logic and variant (a chooser's pick).
  virtual void _savedTaken() {}
  // A game was made or restored.
  virtual void _gameTaken() { _refreshView(); }
  virtual void _refreshView() = 0;

  std::unique_ptr<Logic> _logic;
  QString _variant = QStringLiteral("normal");
};

// A game whose own chooser stands before each game: its variants and its start button. The keys
// do nothing in it.
template <typename Logic, typename Chooser>
class ChooserGamePlugin : public FrameGamePlugin<Logic> {
 public:
  // The chooser is made once: it shows the variant and its pick becomes the page's; its start
  // button starts the game.
  QWidget* preGameView() override {
    if (_chooser) return _chooser;
    _chooser = new Chooser;
    _chooser->setSelection(this->_variant);
    QObject::connect(_chooser, &Chooser::variantChosen, this, [this](const QString& id) {
      this->_variant = id;
      emit this->variantRequested(id);
    });
    QObject::connect(_chooser, &Chooser::startRequested, this,
                     [this] { emit this->startRequested(); });
    return _chooser;
  }
  void variantShown(const QString& id) override {
    this->_variant = id;
    if (_chooser) _chooser->setSelection(id);
  }
  bool keyDown(QKeyEvent* event) override {
    Q_UNUSED(event)
    return false;
  }

  Chooser* chooser() const { return _chooser; }

 protected:
  void _savedTaken() override {
    if (_chooser) _chooser->setSelection(this->_variant);
  }

  QPointer<Chooser> _chooser;
};
