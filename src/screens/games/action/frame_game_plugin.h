#pragma once
// What the action games of the plain page share (bowling, the slingshot, the ball maze, the hill
// climber, balance, the drawn road): a title that is the same in every language and no help
// table, the "normal" variant first, the plain page without its help button, saving only when
// the game tab is left, a game advanced by the page on every frame, a leaderboard that follows
// the game started and not the pick, and a logic of the game's own that writes the saved state.
//
// A game gives its ids, texts, variants, views, moves and results, and where it lives otherwise;
// a game with a chooser of its own before each game gives only the chooser's type.

#include <QPointer>
#include <memory>
#include <utility>

#include "screens/games/arcade_game_plugin.h"

template <typename Logic>
class FrameGamePlugin : public ArcadeGamePlugin {
 public:
  std::optional<QString> helpId() const override { return std::nullopt; }
  bool titleKeepsLanguage() const override { return true; }
  QString defaultVariant() const override { return QStringLiteral("normal"); }
  int saveMoments() const override { return arcadeSaveOnGameTabLeft; }
  bool usesPlainPage() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsStart() const override { return true; }
  bool leaderboardFollowsPick() const override { return false; }
  bool advancesByFrames() const override { return true; }
  QString stateJson() const override { return _logic ? _logic->toJson() : QString(); }

  Logic* logic() const { return _logic.get(); }
  QString selectedVariant() const { return _variant; }

 protected:
  // Takes the saved game; a text that cannot be read throws before anything here changes.
  void _takeSaved(const ArcadeSavedGame& saved) {
    std::unique_ptr<Logic> logic = Logic::fromJson(saved.stateJson);
    _logic = std::move(logic);
    _variant = saved.variant;
  }

  // The game's own chooser before a game, made once: it shows the variant and its pick becomes
  // the page's; its start button starts the game.
  template <typename Chooser>
  Chooser* _chooserView(QPointer<Chooser>& chooser) {
    if (chooser) return chooser;
    chooser = new Chooser;
    chooser->setSelection(_variant);
    connect(chooser, &Chooser::variantChosen, this, [this](const QString& id) {
      _variant = id;
      emit variantRequested(id);
    });
    connect(chooser, &Chooser::startRequested, this, [this] { emit startRequested(); });
    return chooser;
  }
  template <typename Chooser>
  void _showVariant(const QPointer<Chooser>& chooser, const QString& id) {
    _variant = id;
    if (chooser) chooser->setSelection(id);
  }

  std::unique_ptr<Logic> _logic;
  QString _variant = QStringLiteral("normal");
};

// A game whose own chooser stands before each game: its variants and its start button. The keys
// do nothing in it.
template <typename Logic, typename Chooser>
class ChooserGamePlugin : public FrameGamePlugin<Logic> {
 public:
  QWidget* preGameView() override { return this->_chooserView(_chooser); }
  void variantShown(const QString& id) override { this->_showVariant(_chooser, id); }
  bool keyDown(QKeyEvent* event) override {
    Q_UNUSED(event)
    return false;
  }

  Chooser* chooser() const { return _chooser; }

 protected:
  QPointer<Chooser> _chooser;
};
