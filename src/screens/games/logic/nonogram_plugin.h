#pragma once
// Picross on the game page: the board of clues and cells, a tap cycling a cell empty → filled →
// crossed. Nothing is saved, there are no rules to show, and the score is the size's alone. The
// hidden picture is dealt from the clock (a fixed test seed in tests).

#include <QPointer>
#include <optional>

#include "game_logic/arcade/nonogram/nonogram_logic.h"
#include "screens/games/logic/dealt_board_plugin.h"

class NonogramGridView;

class NonogramPlugin : public DealtBoardPlugin<NonogramGame> {
  Q_OBJECT
 public:
  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return std::nullopt; }
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;

  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;

  void tapCell(int row, int col);
  NonogramGridView* grid() const { return _grid; }

 private:
  NonogramGame _deal(const QString& variant, GameRandom& random) const override;
  void _dealt() override;

  QPointer<QWidget> _view;
  NonogramGridView* _grid = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeNonogramPlugin();
