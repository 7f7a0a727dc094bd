#pragma once
// Memory pairs on the game page: the board of cards with the grid, moves and time above it in
// portrait; a tap (or arrows and Enter) turns a card, a pair that does not match is turned back
// after a short look. The rules are the logic's; this only turns input into flips and paints.

#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "game_logic/arcade/pexeso/pexeso_logic.h"
#include "screens/games/arcade_game_plugin.h"

class PexesoBoardView;

class PexesoPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  static constexpr int kFlipBackMs = 900;

  PexesoPlugin();
  ~PexesoPlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("pexeso"); }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveOnPause | arcadeSaveOnPop; }
  bool allowLandscapeZoom() const override { return true; }
  ArcadePictures pictures() const override { return ArcadePictures::listOnce; }
  void setPictureFiles(const QStringList& files) override { _files = files; }
  QStringList restoredPictureFiles() const override;
  bool offersClearImageCache() const override { return true; }
  bool startsNextGameAtOnce() const override { return true; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override;
  QString stateJson() const override;
  qint64 currentScore() const override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on the card at grid index `index`.
  void tapCard(int index);
  // Turns a non-matching pair back (the flip-back timer's end; tests call it for a fake clock).
  void finishFlipBack();
  const std::optional<PexesoState>& state() const { return _state; }
  // Seeds the game of a render entry.
  void setState(const PexesoState& state);
  QTimer* flipBackTimer() { return &_flipBack; }
  PexesoBoardView* board() const { return _board; }

 private:
  void _refresh();
  std::optional<PexesoState> _state;
  QString _variantId = QStringLiteral("easy");
  QStringList _files;
  qint64 _elapsed = 0;
  QTimer _flipBack;
  QPointer<QWidget> _view;
  PexesoBoardView* _board = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makePexesoPlugin();
