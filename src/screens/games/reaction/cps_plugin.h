#pragma once
// The click speed test on the game page (plain page, no variant choice): the duration is picked in
// the app bar's menu, the first click on the area starts the test and counts, each second counts
// down, and at 0 the result shows in the area itself (with its celebration) and is stored with
// the test's length as its play time. "Znovu" or another duration waits for a first click again;
// another duration drops a running test unstored.

#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "screens/games/arcade_game_plugin.h"

class CpsClickArea;
class ReactionInfoChip;
class QPushButton;

class CpsPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  CpsPlugin();
  ~CpsPlugin() override;

  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("cps"); }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("10s"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool usesPlainPage() const override { return true; }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return _seconds(); }
  bool showsInlineResult() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  std::optional<QString> historyEmptyText() const override;
  QWidget* preGameView() override { return view(); }
  QList<QWidget*> extraActions(bool landscape) override;
  // Not resumable: nothing is looked up on entry.
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _finished; }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _clicks; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  QString choiceStatusLine(bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A press on the click area.
  void registerClick();
  // One second of the test (its timer calls this; tests call it for a fake clock).
  void tickSecond();
  // "Znovu".
  void reset();
  // A duration from the menu.
  void selectVariant(const QString& id);

  int clicks() const { return _clicks; }
  int remainingSeconds() const { return _remaining; }
  bool isRunning() const { return _running; }
  // Clicks per second so far (0 before the first whole second).
  double liveCps() const;
  QTimer* secondTimer() { return &_second; }
  QToolButton* durationButton() const { return _menuButton; }
  QPushButton* againButton() const { return _again; }
  QWidget* clickArea() const;
  // The texts shown: the three counters and the area's lines.
  QStringList shownTexts() const;

 private:
  int _seconds() const;
  void _refresh();
  QString _variantId = QStringLiteral("10s");
  int _clicks = 0;
  int _remaining = 10;
  bool _running = false;
  bool _finished = false;
  QTimer _second;
  QPointer<QWidget> _view;
  CpsClickArea* _area = nullptr;
  ReactionInfoChip* _timeChip = nullptr;
  ReactionInfoChip* _clicksChip = nullptr;
  ReactionInfoChip* _cpsChip = nullptr;
  QWidget* _bar = nullptr;
  QPushButton* _again = nullptr;
  QPointer<QToolButton> _menuButton;
};

std::unique_ptr<ArcadeGamePlugin> makeCpsPlugin();
