#pragma once
// Map tiles on the game page. Before a game: a panel of its own to pick the map source (street map
// or aerial imagery) and the grid size, then "Spustit hru". In play, portrait: clicks, score and
// time in three chips, the tile grid and the hint; landscape: the grid alone. Each tile comes from
// its tile service through the shared image cache and turns a quarter clockwise per tap; a tile
// that cannot be loaded shows a broken-picture box and still turns. The grid names its source.
//
// The game is saved only when the page is left by back navigation. On entry the newest saved game
// of the six variants is offered; declining keeps it stored. The status line, the history and the
// leaderboard follow the variant of the last game started or resumed, not the panel's choice.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "game_logic/arcade/map_tiles/map_tiles_logic.h"
#include "screens/games/held_game_plugin.h"

class ImageCache;
class MapTilesGridView;
class PuzzleStatRow;
class QLabel;
class QPushButton;
class QVariantAnimation;

class MapTilesPlugin : public HeldGamePlugin<MapTilesGame> {
  Q_OBJECT
 public:
  enum class TileState { loading, loaded, failed };

  MapTilesPlugin();
  ~MapTilesPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;
  QString choiceStatusLine(bool landscape) const override;
  void phaseChanged(ArcadePhase phase) override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;

  QWidget* view() override;
  QWidget* landscapeView() override;
  QWidget* preGameView() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isWon(); }
  qint64 currentScore() const override { return _game ? _game->computeScore(_elapsed) : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A tap on tile `index`: a quarter turn clockwise, nothing while no game is played.
  void tapTile(int index);
  // The panel's choices; `startFromPanel` is its "Spustit hru".
  void chooseSource(const QString& sourceId);
  void chooseGridSize(int size);
  void startFromPanel();
  QString selectedSource() const { return _selectedSource; }
  int selectedGridSize() const { return _selectedGridSize; }
  // The variant of the last game started or resumed ("map_3" at first).
  QString playedVariant() const { return _variantId; }

  // The cache the tiles load through (tests); the application's shared one when never set.
  void setImageCache(ImageCache* cache);
  bool isPlaying() const { return _game && _phase == ArcadePhase::playing; }
  TileState tileState(int index) const;
  QImage tileImage(int index) const;
  QUrl tileUrl(int index) const;
  // The turn a tile is drawn at, in quarter turns (between two counts while it animates).
  double shownTurn(int index) const;
  MapTilesGridView* grid(bool landscape) const { return landscape ? _wideGrid : _grid; }
  QWidget* choicePanel() const { return _panel; }
  QPushButton* sourceButton(const QString& sourceId) const;
  QPushButton* sizeButton(int size) const;
  QPushButton* startButton() const { return _start; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  struct Tile {
    QUrl url;
    TileState state = TileState::loading;
    QImage image;
    double shown = 0;
  };
  QCoro::Task<void> _load(int index, QUrl url, quint64 generation);
  void _loadTiles();
  void _animate(int index, double from, double to);
  void _refresh();
  void _refreshPanel();

  QString _selectedSource = QStringLiteral("map");
  int _selectedGridSize = 3;
  qint64 _elapsed = 0;
  ArcadePhase _phase = ArcadePhase::choosing;
  QList<Tile> _tiles;
  QList<QVariantAnimation*> _animations;
  quint64 _generation = 0;
  QPointer<ImageCache> _cache;
  QPointer<QWidget> _view;
  QPointer<QWidget> _wideView;
  QPointer<QWidget> _panel;
  MapTilesGridView* _grid = nullptr;
  MapTilesGridView* _wideGrid = nullptr;
  PuzzleStatRow* _stats = nullptr;
  QList<QPushButton*> _sourceButtons;
  QList<QPushButton*> _sizeButtons;
  QPushButton* _start = nullptr;
};

// The tile grid: a square as large as the room allows, centred, g × g tiles, the source's
// attribution in its bottom corner.
class MapTilesGridView : public QWidget {
  Q_OBJECT
 public:
  explicit MapTilesGridView(MapTilesPlugin* plugin, QWidget* parent = nullptr);
  QRectF square() const;
  QRectF cellRect(int index) const;
  QSize sizeHint() const override { return {320, 320}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<MapTilesPlugin> _plugin;
};

std::unique_ptr<ArcadeGamePlugin> makeMapTilesPlugin();
