#pragma once
// The explorer's records that have not reached the server yet and its sync log, with four
// actions: send now, mark everything unsent, download everything again, and send the log as a
// problem report. A plain page pushed from the explorer settings; it keeps nothing of its own and
// reads the boxes and the explorer holder afresh whenever the holder notifies.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class CollapsibleHeaderScaffold;
class ExplorerPendingListView;
class ExplorerPendingModel;
class ProgressRing;
class QLabel;
class QToolButton;
class QVBoxLayout;
class WorldExplorerProvider;

class WorldExplorerPendingDebugScreen : public QWidget {
  Q_OBJECT
 public:
  // Revisits listed at most; the rest are counted in one line.
  static constexpr int kShownRevisits = 100;

  explicit WorldExplorerPendingDebugScreen(WorldExplorerProvider* explorer,
                                           QWidget* parent = nullptr);

  CollapsibleHeaderScaffold* scaffold() const { return _scaffold; }
  QToolButton* reportButton() const { return _reportButton; }
  QToolButton* downloadButton() const { return _downloadButton; }
  QToolButton* resetButton() const { return _resetButton; }
  QToolButton* sendButton() const { return _sendButton; }
  ProgressRing* syncRing() const { return _syncRing; }
  ExplorerPendingModel* cellsModel() const { return _cellsModel; }
  ExplorerPendingModel* revisitsModel() const { return _revisitsModel; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _retranslate();
  void _report();
  QCoro::Task<void> _confirmReset();
  QCoro::Task<void> _confirmForceRefresh();

  QPointer<WorldExplorerProvider> _explorer;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QToolButton* _reportButton = nullptr;
  QToolButton* _downloadButton = nullptr;
  QToolButton* _resetButton = nullptr;
  QToolButton* _sendButton = nullptr;
  ProgressRing* _syncRing = nullptr;

  QLabel* _logHeader = nullptr;
  QWidget* _logCard = nullptr;
  QVBoxLayout* _logLines = nullptr;
  QLabel* _cellsHeader = nullptr;
  ExplorerPendingListView* _cellsList = nullptr;
  ExplorerPendingModel* _cellsModel = nullptr;
  QLabel* _revisitsHeader = nullptr;
  ExplorerPendingListView* _revisitsList = nullptr;
  ExplorerPendingModel* _revisitsModel = nullptr;
  QLabel* _moreRevisits = nullptr;
  QWidget* _empty = nullptr;
  QLabel* _emptyIcon = nullptr;
  QLabel* _emptyText = nullptr;
};
