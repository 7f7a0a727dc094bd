#pragma once
// The sliding puzzle on the game page: one picture chosen above the variant choice, cut into
// n × n tiles with the bottom-right one missing; a tap on a tile beside the gap slides it in. The
// page waits 900 ms after the last slide, so the whole picture shows before the result.

#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

#include "game_logic/arcade/slide_puzzle/slide_puzzle_logic.h"
#include "screens/games/arcade_game_plugin.h"

class SlidePuzzleBoardView;

class SlidePuzzlePlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kEndDelayMs = 900;

  SlidePuzzlePlugin();
  ~SlidePuzzlePlugin() override;

  QString resultGameId() const override { return QStringLiteral("slide_puzzle"); }
  std::optional<QString> helpId() const override { return QStringLiteral("slide_puzzle"); }
  QString title() const override;
  QString icon() const override { return QStringLiteral("swipe"); }
  QColor color() const override { return QColor(0x60, 0x7D, 0x8B); }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveOnPause | arcadeSaveOnPop; }
  ArcadePictures pictures() const override { return ArcadePictures::sections; }
  void setPicture(const QString& file, const QImage& image) override;
  QStringList restoredPictureFiles() const override;
  int endDelayMs() const override { return kEndDelayMs; }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override;
  QString stateJson() const override;
  qint64 currentScore() const override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the tile at board position `position`.
  void tapTile(int position);
  const std::optional<GameSlidePuzzleLogic>& game() const { return _game; }
  const QImage& picture() const { return _picture; }
  SlidePuzzleBoardView* board() const { return _board; }

 private:
  void _refresh();
  std::optional<GameSlidePuzzleLogic> _game;
  QString _variantId = QStringLiteral("easy");
  QString _pictureFile;
  QImage _picture;
  qint64 _elapsed = 0;
  QPointer<QWidget> _view;
  SlidePuzzleBoardView* _board = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeSlidePuzzlePlugin();
