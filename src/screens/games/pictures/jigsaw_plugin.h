#pragma once
// The jigsaw on the game page: one picture chosen above the variant choice, cut into n × n pieces
// that the player drags from the tray onto the board; a piece let go within half a cell of its
// place snaps in, anywhere else on the board it counts a miss and lies there to be dragged again.
// Portrait shows the pieces placed, the misses and the time above the board; landscape leaves them
// to the page's status line. The page waits 900 ms after the last piece, with the whole picture
// shown, before the result.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <memory>
#include <optional>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "screens/games/arcade_game_plugin.h"

class JigsawPlayView;
class QLabel;

class JigsawPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kEndDelayMs = 900;

  JigsawPlugin();
  ~JigsawPlugin() override;

  QString resultGameId() const override { return QStringLiteral("jigsaw"); }
  std::optional<QString> helpId() const override { return QStringLiteral("jigsaw"); }
  QString title() const override;
  QString icon() const override { return QStringLiteral("extension"); }
  QColor color() const override { return QColor(0xFF, 0x57, 0x22); }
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

  // Piece `piece` let go at `point`, in cells from the board's top-left corner.
  void dropPiece(int piece, QPointF point);
  const std::optional<GameJigsawLogic>& game() const { return _game; }
  const QImage& picture() const { return _picture; }
  JigsawPlayView* playView() const { return _play; }

 private:
  void _refresh();
  std::optional<GameJigsawLogic> _game;
  QString _variantId = QStringLiteral("easy");
  QString _pictureFile;
  QImage _picture;
  qint64 _elapsed = 0;
  QPointer<QWidget> _view;
  JigsawPlayView* _play = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeJigsawPlugin();
