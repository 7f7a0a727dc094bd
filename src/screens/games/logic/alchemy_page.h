#pragma once
// Emoji alchemy: a page of its own (one variant, no variant choice, no end). The discovered
// elements show as tiles; a tap picks the first, a tap on another combines the two, a tap on the
// same one lets it go, and the bar of the picked one offers to combine it with itself. Every new
// discovery is saved on this device, recorded as a result and pushed to the server's copy.
//
// On opening the two copies are reconciled: equal ones change nothing; a server copy holding more
// is adopted (keeping this device's time) without a push; a local copy holding more is pushed;
// when each holds elements the other lacks, a dialog that cannot be dismissed asks for this
// device's, the server's or both. A copy that does not read counts as absent. A read of the
// server that fails is not taken for a server without a copy: nothing is pushed over it, and the
// server is read (and merged) before the next push. Reset clears both copies (the server's by
// pushing the fresh state, retried like any push). Pushes that fail are retried when the
// application returns to the foreground. The board takes no tap before the opening's read of the
// server has answered and its reconciliation has ended. Every push goes through the score state
// holder, which sends nothing while a user switch is unanswered; the saved game read is the
// signed-in owner's alone.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "game_logic/arcade/alchemy/alchemy_logic.h"

class AlchemyGridView;
class ArcadeGameScaffold;
class ArcadeScoreProvider;
class ArcadeScoreService;
class QScrollArea;
class SnackBar;
struct SnackBarOptions;
class SnackBarHost;
class QToolButton;

enum class AlchemySyncChoice { merge, useLocal, useServer };

class AlchemyPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kGame = "elements";
  static constexpr const char* kVariant = "classic";

  explicit AlchemyPage(ArcadeScoreProvider* scores, QWidget* parent = nullptr);
  ~AlchemyPage() override;

  const AlchemyLogic& logic() const { return _logic; }
  const std::optional<QString>& selectedId() const { return _selectedId; }
  qint64 elapsedSeconds() const { return _elapsed; }
  bool isServerSyncPending() const { return _serverSyncPending; }
  bool mustPullBeforePush() const { return _mustPullBeforePush; }
  // The opening's reconciliation has run to its end (the clock runs from then on).
  bool isStarted() const { return _started; }
  ArcadeGameScaffold* scaffold() const { return _scaffold; }
  AlchemyGridView* grid() const { return _grid; }
  QTimer* clock() { return &_clock; }

  void tapElement(const QString& id);
  // The picked element with itself (the picked element's bar offers it).
  void combineWithItself();
  void tick();
  void onApplicationPaused();
  void onApplicationResumed();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _initGame();
  QCoro::Task<void> _retryServerSync();
  QCoro::Task<void> _saveAndSubmit();
  QCoro::Task<void> _persistLocal();
  QCoro::Task<void> _confirmReset();
  QCoro::Task<std::optional<AlchemySyncChoice>> _showSyncDialog(int local, int merged, int server);
  // Pushes the state; false (and pending) when the server did not take it.
  QCoro::Task<bool> _push();
  void _tryCombine(const QString& a, const QString& b);
  void _showBar(SnackBarOptions options);
  void _showSelectedBar();
  void _hideOwnBar();
  void _saveState();
  void _refresh();
  void _retranslate();
  void _recolour();
  ArcadeScoreService* _service() const;

  QPointer<ArcadeScoreProvider> _scores;
  AlchemyLogic _logic;
  std::optional<QString> _selectedId;
  qint64 _elapsed = 0;
  bool _serverSyncPending = false;
  bool _mustPullBeforePush = false;
  bool _started = false;
  bool _firstShown = false;
  bool _retrying = false;
  QTimer _clock;
  ArcadeGameScaffold* _scaffold = nullptr;
  QScrollArea* _scroll = nullptr;
  AlchemyGridView* _grid = nullptr;
  QToolButton* _helpButton = nullptr;
  QList<QToolButton*> _resetButtons;
  // The bar this page shows: it goes with the page and follows the language.
  QPointer<SnackBar> _bar;
  QPointer<SnackBarHost> _barHost;
};
