#pragma once
// Sudoku on the game page. Before a game: the variant choice (the picture variants only once at
// least nine pictures have loaded) and the hint switch. In play, portrait: mistakes, time and score
// above the board, the number buttons and Delete and Notes under it; landscape: the board beside a
// panel of the number buttons in a 3 × 3 grid. A tap selects a cell (a second tap lets it go); a
// number enters the value, or toggles a pencil mark in notes mode. The page's "Nová hra" drops the
// game unsaved; the game is saved only when the page is left by back navigation.

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <optional>

#include "game_logic/arcade/sudoku/sudoku_logic.h"
#include "screens/games/held_game_plugin.h"

class PuzzlePictures;
class PuzzleStatRow;
class QCheckBox;
class QPushButton;
class SudokuBoardView;
class SudokuPad;

class SudokuPlugin : public HeldGamePlugin<SudokuGame> {
  Q_OBJECT
 public:
  SudokuPlugin();
  ~SudokuPlugin() override;

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  ArcadeNewGameButton newGameButton() const override { return ArcadeNewGameButton::beforeHelp; }
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;
  QString choiceStatusLine(bool landscape) const override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  QWidget* landscapeView() override;
  QWidget* preGameView() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isSolved(); }
  qint64 currentScore() const override { return _game ? _game->computeScore(_elapsed) : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // Input: a tap on a cell, a number button, Delete, Notes.
  void tapCell(int row, int col);
  void tapNumber(int value);
  void erase();
  void toggleNotesMode();
  void setShowHints(bool on);
  // The pictures to map values to (the page loads them once after its first frame).
  void setImageFiles(const QStringList& files);

  std::optional<QPoint> selected() const { return _selected; }  // (col, row)
  bool notesMode() const { return _notesMode; }
  bool showHints() const { return _showHints; }
  bool isPlaying() const { return _game && _phase == ArcadePhase::playing; }
  // The cell's wrong-entry mark as the board draws it: against the solution with hints on, only
  // repeats with them off.
  bool shownWrong(int row, int col) const;
  // The cell's background as the board draws it.
  QColor background(int row, int col) const;
  SudokuBoardView* board(bool landscape) const { return landscape ? _wideBoard : _board; }
  SudokuPad* pad(bool landscape) const { return landscape ? _widePad : _pad; }
  QWidget* choicePanel() const { return _panel; }
  class ArcadeVariantSelector* panelSelector() const {
    return _selector;
  }
  QCheckBox* hintSwitch() const { return _hintSwitch; }
  PuzzlePictures* pictureStore() const { return _pictures; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  qint64 _elapsed = 0;
  ArcadePhase _phase = ArcadePhase::choosing;
  std::optional<QPoint> _selected;
  bool _notesMode = false;
  bool _showHints = true;
  std::optional<QStringList> _imageFiles;
  PuzzlePictures* _pictures = nullptr;
  QPointer<QWidget> _view;
  QPointer<QWidget> _wideView;
  QPointer<QWidget> _panel;
  SudokuBoardView* _board = nullptr;
  SudokuBoardView* _wideBoard = nullptr;
  SudokuPad* _pad = nullptr;
  SudokuPad* _widePad = nullptr;
  PuzzleStatRow* _stats = nullptr;
  class ArcadeVariantSelector* _selector = nullptr;
  QCheckBox* _hintSwitch = nullptr;
};

// The board: nine boxes of nine cells with the box lines drawn heavier.
class SudokuBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit SudokuBoardView(SudokuPlugin* plugin, QWidget* parent = nullptr);
  QRectF cellRect(int row, int col) const;
  QSize sizeHint() const override { return {360, 360}; }
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF _square() const;
  QPointer<SudokuPlugin> _plugin;
};

// One number button: the value in bold, or its picture in a picture game, on a rounded tonal
// ground.
class SudokuKey : public QAbstractButton {
  Q_OBJECT
 public:
  SudokuKey(int value, int textSize, int pictureInset, QWidget* parent = nullptr);
  void setPicture(const QImage& picture);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _value;
  int _textSize;
  int _pictureInset;
  QImage _picture;
};

// The number buttons with Delete and Notes: nine in a row above the two (portrait) or in a 3 × 3
// grid above two icon buttons (landscape).
class SudokuPad : public QWidget {
  Q_OBJECT
 public:
  SudokuPad(SudokuPlugin* plugin, bool landscape, QWidget* parent = nullptr);
  SudokuKey* numberButton(int value) const { return _numbers.value(value - 1); }
  QPushButton* eraseButton() const { return _erase; }
  QPushButton* notesButton() const { return _notes; }
  void refresh();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _retranslate();
  QPointer<SudokuPlugin> _plugin;
  bool _landscape;
  QList<SudokuKey*> _numbers;
  QPushButton* _erase = nullptr;
  QPushButton* _notes = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeSudokuPlugin();
