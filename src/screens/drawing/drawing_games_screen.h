#pragma once
// The one screen of the drawing games ("/home/drawing"): the summary counts, the six modes to
// create a game from, and the user's games, each with the one action the server expects of the
// user. From it open the create dialog, a game's history, the draw turn and the guess and vote
// sheets. Every operation keeps its game in a busy set while it runs, so a second tap is ignored.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/creative_game_records.h"
#include "screens/drawing/drawing_game_texts.h"
#include "widgets/common/dialogs.h"

class CreativeGamesProvider;
class DataProvider;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStandardItemModel;
class QToolButton;
class QVBoxLayout;
class PullToRefresh;
struct DrawingEditorResult;

// What the create dialog closes with.
struct DrawingGameCreateRequest {
  QString title;
  std::optional<QString> prompt;
  QList<qint64> participantPersonIds;
  int maxTurns = 4;
};

class CreateDrawingGameDialog : public DialogOverlay {
  Q_OBJECT
 public:
  CreateDrawingGameDialog(QWidget* context, CreativeGameMode mode, QString modeTitle,
                          DataProvider* data, std::optional<QString> userId);

  // The request, or none when cancelled or dismissed.
  QCoro::Task<std::optional<DrawingGameCreateRequest>> answer();

  int maxTurns() const { return _maxTurns; }
  const QList<qint64>& selectedPersonIds() const { return _selectedPersonIds; }
  QLineEdit* titleField() const { return _titleField; }
  QPlainTextEdit* promptField() const { return _promptField; }
  QLineEdit* searchField() const { return _searchField; }
  QSlider* slider() const { return _slider; }
  QPushButton* createButton() const { return _create; }
  // The candidates' ids in list order.
  QList<qint64> candidateIds() const;
  void setTicked(qint64 personId, bool ticked);
  void stepTurns(int delta);
  void _submit();

 private:
  void _syncDefaultMaxTurns();
  void _rebuildCandidates();
  void _showTurns();

  CreativeGameMode _mode;
  QString _modeTitle;
  QPointer<DataProvider> _data;
  QLineEdit* _titleField = nullptr;
  QPlainTextEdit* _promptField = nullptr;
  QLineEdit* _searchField = nullptr;
  QLabel* _turnsLabel = nullptr;
  QToolButton* _minus = nullptr;
  QToolButton* _plus = nullptr;
  QSlider* _slider = nullptr;
  QLabel* _participantsLabel = nullptr;
  QListView* _list = nullptr;
  QLabel* _noCampers = nullptr;
  QStandardItemModel* _model = nullptr;
  QPushButton* _create = nullptr;
  QList<qint64> _selectedPersonIds;
  int _maxTurns = 4;
  bool _filling = false;
  std::shared_ptr<std::optional<DrawingGameCreateRequest>> _result =
      std::make_shared<std::optional<DrawingGameCreateRequest>>();
};

class DrawingGamesScreen : public QWidget {
  Q_OBJECT
 public:
  using OpenEditor = std::function<QCoro::Task<std::optional<DrawingEditorResult>>(
      std::optional<QString> basePath, QString fileName, QSize canvasSize)>;
  struct Services {
    CreativeGamesProvider* games = nullptr;
    DataProvider* data = nullptr;
    std::function<std::optional<QString>()> userId;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // Opens the image editor as a page and waits for its export; the application's by default.
    OpenEditor openEditor;
    static Services fromRegistry();
  };

  explicit DrawingGamesScreen(Services services, QWidget* parent = nullptr);

  // "error", "empty" or "list": what the games part shows.
  QString gamesState() const;
  // The action control of the game's tile (a button or a chip), or null.
  QAbstractButton* actionOf(qint64 gameId) const;
  QList<QWidget*> gameTiles() const;
  QWidget* modeButton(CreativeGameMode mode) const;
  const std::optional<QString>& accessToken() const { return _accessToken; }
  // Every message shown, oldest first.
  const QStringList& messages() const { return _messages; }

  QCoro::Task<void> _refresh();
  QCoro::Task<void> _createGame(CreativeGameMode mode);
  QCoro::Task<void> _joinGame(CreativeGame game);
  QCoro::Task<void> _finishGame(CreativeGame game);
  QCoro::Task<void> _showGameDetail(CreativeGame game);
  QCoro::Task<void> _drawTurn(CreativeGame game);
  QCoro::Task<void> _guessTurn(CreativeGame game);
  QCoro::Task<void> _voteTurn(CreativeGame game);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The token as it is now (it is renewed while the page stays open), kept for the views made next.
  QCoro::Task<std::optional<QString>> _freshToken();
  void _rebuild();
  void _rebuildGames();
  void _retranslate();
  void _showMessage(const QString& text, int durationMs = 4000);
  void _showDrawingSnackBar(const QString& text) { _showMessage(text, 2000); }
  QSet<qint64>* busySetFor(DrawingTileAction action);
  void _act(const CreativeGame& game);

  Services _services;
  QSet<qint64> _joiningGameIds;
  QSet<qint64> _drawingGameIds;
  QSet<qint64> _guessingGameIds;
  QSet<qint64> _votingGameIds;
  QSet<qint64> _finishingGameIds;
  std::optional<QString> _accessToken;
  QStringList _messages;

  QLabel* _title = nullptr;
  QToolButton* _refreshButton = nullptr;
  PullToRefresh* _pull = nullptr;
  QList<QLabel*> _summaryCounts;
  QList<QLabel*> _summaryLabels;
  QLabel* _modesHeading = nullptr;
  QList<QWidget*> _modeButtons;
  QList<QLabel*> _modeTitles;
  QList<QLabel*> _modeDescriptions;
  QLabel* _gamesHeading = nullptr;
  QWidget* _loadingSpinner = nullptr;
  QVBoxLayout* _gamesColumn = nullptr;
  QWidget* _gamesBox = nullptr;
  QString _gamesState;
  QHash<qint64, QAbstractButton*> _actions;
  QList<QWidget*> _tiles;
};
