#pragma once
// Picross on the game page: the board of clues and cells, a tap cycling a cell empty → filled →
// crossed. Nothing is saved, there are no rules to show, and the score is the size's alone. The
// hidden picture is dealt from the clock (a fixed test seed in tests).

#include <QPointer>
#include <optional>

#include "game_logic/arcade/nonogram/nonogram_logic.h"
#include "screens/games/arcade_game_plugin.h"

class NonogramGridView;

class NonogramPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return std::nullopt; }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsPlayedVariant() const override { return true; }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  // Picross keeps no saved games: any saved text is refused.
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _game && _game->isSolved(); }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;

  void tapCell(int row, int col);
  const std::optional<NonogramGame>& game() const { return _game; }
  NonogramGridView* grid() const { return _grid; }

 private:
  std::optional<NonogramGame> _game;
  QString _variantId = QStringLiteral("easy");
  QPointer<QWidget> _view;
  NonogramGridView* _grid = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeNonogramPlugin();
