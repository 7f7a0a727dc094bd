#pragma once
// Mosaic on the game page: the round's picture under its cover of dark tiles, uncovered one tile
// per interval until the pick, and the four options below it (beside it across a wide window).
// Five rounds; "Znovu" after a pick leads to the next. Nothing is saved.

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/mosaic/mosaic_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"
#include "screens/games/pictures/picture_loads.h"
#include "screens/games/pictures/picture_quiz_view.h"

class QPainter;

// The dark cover over the picture in `square`: N × N tiles of RGB 424242 with the uncovered ones
// cleared so the picture shows through; nothing once the round is answered.
void paintMosaicCover(QPainter& painter, const QRectF& square, int gridSize,
                      const QSet<int>& uncovered, bool answered);

// The round's picture, cropped to fill the largest centred square, with the cover over it.
class MosaicPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit MosaicPictureView(QWidget* parent = nullptr);
  void show(const QString& file, int gridSize, const QSet<int>& uncovered, bool answered);
  QRectF square() const;
  bool isSettled() const { return _file.isEmpty() || _loads.isSettled(_file); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _file;
  int _gridSize = 4;
  QSet<int> _uncovered;
  bool _answered = false;
  PictureLoads _loads;
};

class MosaicPlugin : public PictureGamePlugin {
  Q_OBJECT
 public:
  MosaicPlugin();
  ~MosaicPlugin() override;

  QString resultGameId() const override { return QStringLiteral("mosaic"); }
  std::optional<QString> helpId() const override { return QStringLiteral("mosaic"); }
  QString title() const override;
  QString icon() const override { return QStringLiteral("grid_view"); }
  QColor color() const override { return QColor(0x00, 0xBC, 0xD4); }
  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;
  qint64 currentScore() const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on an option card, the "Znovu" button, and one interval of the reveal (its timer's
  // end; tests call it for a fake clock).
  void pick(const QString& file);
  void nextRound();
  void revealTick();
  QTimer* revealTimer() { return &_reveal; }
  const std::optional<GameMosaicLogic>& game() const { return _game; }
  const std::optional<QString>& chosen() const { return _chosen; }
  // Seeds the game of a render entry.
  void setGame(const GameMosaicLogic& game, const std::optional<QString>& chosen);
  PictureQuizView* quizView() const { return _quiz; }
  MosaicPictureView* pictureView() const { return _picture; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _startReveal();
  void _refresh();
  std::optional<GameMosaicLogic> _game;
  std::optional<QString> _chosen;
  QTimer _reveal;
  QPointer<PictureQuizView> _quiz;
  MosaicPictureView* _picture = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeMosaicPlugin();
