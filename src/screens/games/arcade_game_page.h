#pragma once
// The page of every single-player game: the common life around a game plug-in.
//
// After its first frame it offers a saved game (the first in variant order); without one the
// game tab shows the variant picker. A new game clears the saved game of its variant and starts a
// one-second clock; a resumed game takes the saved variant and time (a finished one is shown, not
// played); a saved text the game cannot read keeps the picker and the saved game and says so. The
// game is saved at the plug-in's moments (leaving by back navigation, the application paused or
// closing, after a change, leaving the game tab) while it is played, never when the page is
// destroyed; leaving the game tab pauses it there, and so do the other moments of a game that
// asks. At the end the
// result is stored and sent, then the result dialog shows; a failed store shows its error on red
// and no result. The "My results" tab loads the history, the "Leaderboard" tab the leaderboard.
// Key-downs (and key-ups, for held controls) reach the game only while it is played, never a
// key's auto-repeat. A game that moves on its own is advanced on display frames by a frame ticker
// and timed by a second ticker, both running only while it is played.
//
// A picture game's first start loads the server's picture list (a spinner meanwhile); a failed
// load or too few pictures show an error view whose "Znovu" loads again and starts; a list from
// the cache shows the offline chip above the game in portrait. The list stays for the page's later
// games until the image cache is cleared.
//
// A picker game loads the list with its two sections on entry (unless a saved game is resumed) and
// draws a picture at random; the picture and "Přelosovat" / "Vybrat obrázek" stand above the
// variant choice. A start decodes the chosen picture first (a spinner; a failure shows the error
// view), a resume decodes the saved game's picture (a failure says so, keeps the saved game and
// loads the list), and after each game the picker proposes another picture.
// A game may live differently (see ArcadeGamePlugin): on the plain page, with a view of its own
// in landscape, with a lives row, a "Nová hra" button that drops the game unsaved, buttons of its
// own in the result dialog, its own clock and play time, a wait before the resume question, its
// own resume check, a finished saved game kept, and its own panel before the game instead of the
// variant choice.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "game_logic/arcade/frame_ticker.h"
#include "screens/games/arcade_game_plugin.h"
#include "services/arcade/label_image_service.h"
#include "widgets/common/chip.h"

class ArcadeImagePickerHeader;
class ArcadeLivesRow;
class ArcadeScoreProvider;
class QPushButton;
class QStackedWidget;
class QToolButton;

class ArcadeGamePage : public QWidget {
  Q_OBJECT
 public:
  ArcadeGamePage(std::unique_ptr<ArcadeGamePlugin> plugin, ArcadeScoreProvider* scores,
                 QWidget* parent = nullptr);
  ~ArcadeGamePage() override;

  ArcadeGamePlugin* plugin() const { return _plugin.get(); }
  ArcadeGameScaffold* scaffold() const { return _scaffold; }
  ArcadeVariantSelector* variantSelector() const { return _selector; }
  ArcadeHistoryTab* historyTab() const { return _history; }
  ArcadeLeaderboardTab* leaderboardTab() const { return _leaderboard; }
  const QString& currentVariant() const { return _variant; }
  const QString& leaderboardVariant() const { return _leaderboardVariant; }
  bool hasGame() const { return _hasGame; }
  bool isPlaying() const { return _playing; }
  qint64 elapsedSeconds() const { return _elapsed; }
  bool isPaused() const { return _paused; }
  QTimer* clock() { return &_clock; }
  // A game that moves on its own: the ticker that advances it and the one that counts its seconds
  // (none for other games).
  FrameTicker* frameTicker() const { return _frames.get(); }
  FrameTicker* secondTicker() const { return _seconds.get(); }
  // True once the first-frame step (the resume question) has run to its end.
  bool isStarted() const { return _started; }
  // Picture games: the loaded list (none before a load and after the cache was cleared), whether
  // it came from the cache, and whether it is loading.
  const std::optional<QStringList>& imageFiles() const { return _imageFiles; }
  bool isLoadingImages() const { return _loadingImages; }
  const std::optional<QString>& imageError() const { return _imageError; }
  QWidget* loadingView() const { return _loadingView; }
  QWidget* errorView() const { return _errorView; }
  QWidget* offlineChip() const { return _offlineChip; }
  // Picker games: the chosen picture, the sections the gallery offers, the decoded picture of the
  // running game and the header above the variant choice (none before the list has arrived).
  const std::optional<QString>& selectedImage() const { return _selectedImage; }
  const std::optional<QList<LabelImageSection>>& imageSections() const { return _imageSections; }
  const QImage& image() const { return _image; }
  ArcadeImagePickerHeader* pickerHeader() const { return _pickerHeader; }
  void selectImage(const QString& file);
  // The hearts of a game with lives (hidden without a game or lives).
  ArcadeLivesRow* livesRow() const { return _livesRow; }

  void startNewGame();
  // One second of the game clock (its timer calls this; tests call it for a fake clock).
  void tick();
  // The wait between a finishing move and the result dialog (the plug-in's `endDelayMs`): the
  // result is stored at the finishing move, the wait's end shows it (the timer calls it; tests call
  // it for a fake clock).
  QTimer* endDelayTimer() { return &_endDelay; }
  void finishEndDelay();
  // Resumes `saved`; false (picker and saved game kept) when the game cannot read it.
  bool resume(const ArcadeSavedGame& saved);
  // The application lifecycle.
  void onApplicationPaused();
  void onApplicationDetached();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _initialStep();
  void _onEnded();
  QCoro::Task<void> _showEnd();
  QCoro::Task<void> _showResultDialog(ArcadeGameEnd end, ArcadeSyncResult run);
  QCoro::Task<bool> _loadImages();
  QCoro::Task<void> _loadImagesAndStart();
  QCoro::Task<void> _confirmClearCache();
  // Picker games.
  QCoro::Task<void> _loadImageList();
  QCoro::Task<void> _startWithPicture();
  QCoro::Task<void> _resumeWithPicture(ArcadeSavedGame saved);
  void _drawImage();
  void _showPickerHeader();
  void _pickerAfterGame();
  void _startNow();
  QWidget* _buildErrorView();
  // The page's own action buttons in the current language and scheme.
  void _retranslate();
  void _recolour();
  QToolButton* _clearCacheButton();
  void _save();
  void _saveAt(ArcadeSaveMoment moment);
  void _pauseAndSave();
  void _showPicker();
  void _showGame();
  void _updateStatus();
  void _onTabChanged(int index);
  void _onPopped();
  void _onPagesChanged();
  // The settings a game may choose past the common life.
  QWidget* _withLandscapeView(QWidget* view);
  void _addPreGameView();
  void _addActionsBeforeHelp(ArcadeGameScaffold::Config& config);
  void _addActionsAfterHelp(ArcadeGameScaffold::Config& config);
  QToolButton* _newGameButton();
  void _styleNewGameButtons();
  void _connectGameRequests();
  void _updateGameSettings(bool landscape);
  void _dropGame();
  void _selectVariant(const QString& id);
  void _startClock();
  void _stopClock();
  void _onFrame(qint64 microseconds);
  void _onSecondFrame(qint64 microseconds);
  // The leaderboard's variant after a played or chosen one, when it follows them.
  void _followLeaderboard(const QString& variant, bool follows);
  qint64 _playTime() const;
  void _settleSavedGameAtEnd(const ArcadeGameEnd& end);
  QCoro::Task<bool> _ownResumeCheck(ArcadeScoreService* service);

  std::unique_ptr<ArcadeGamePlugin> _plugin;
  QPointer<ArcadeScoreProvider> _scores;
  ArcadeGameScaffold* _scaffold = nullptr;
  QStackedWidget* _gameTab = nullptr;
  ArcadeVariantSelector* _selector = nullptr;
  ArcadeHistoryTab* _history = nullptr;
  ArcadeLeaderboardTab* _leaderboard = nullptr;
  ArcadeLeaderboardVariantSwitcher* _switcher = nullptr;
  QWidget* _gameView = nullptr;
  QWidget* _playArea = nullptr;  // the game view, under the offline chip in picture games
  QWidget* _loadingView = nullptr;
  QWidget* _errorView = nullptr;
  QPushButton* _imagesRetry = nullptr;
  Chip* _offlineChip = nullptr;
  QToolButton* _helpButton = nullptr;
  QList<QToolButton*> _clearCacheButtons;
  QStackedWidget* _boards = nullptr;  // the portrait and the landscape view of the game
  QWidget* _portraitBoard = nullptr;
  QWidget* _landscapeBoard = nullptr;
  QWidget* _preGame = nullptr;  // shown instead of the variant choice
  QWidget* _refusal = nullptr;  // the game's word that these pictures deal no game
  ArcadeLivesRow* _livesRow = nullptr;
  QList<QToolButton*> _newGameButtons;
  std::optional<ArcadePhase> _phase;
  std::optional<QStringList> _imageFiles;
  std::optional<QString> _imageError;
  bool _fromCache = false;
  bool _loadingImages = false;
  std::optional<QString> _selectedImage;
  std::optional<QList<LabelImageSection>> _imageSections;
  QImage _image;
  QString _imageFile;  // the file `_image` was decoded from
  ArcadeImagePickerHeader* _pickerHeader = nullptr;
  QTimer _clock;
  std::unique_ptr<FrameTicker> _frames;
  std::unique_ptr<FrameTicker> _seconds;
  FrameSteps _steps;
  FrameSeconds _secondMarks;
  QTimer _endDelay;
  bool _endPending = false;
  // A result stored while the wait runs, for the dialog at its end.
  struct StoredEnd {
    ArcadeGameEnd end;
    ArcadeSyncResult run;
  };
  std::optional<StoredEnd> _storedEnd;
  QString _variant;
  QString _leaderboardVariant;
  qint64 _elapsed = 0;
  bool _hasGame = false;
  bool _playing = false;
  bool _firstShown = false;
  bool _started = false;
  bool _popSaved = false;
  // Paused by leaving the game tab (arcadeSaveOnGameTabLeft).
  bool _paused = false;
};
