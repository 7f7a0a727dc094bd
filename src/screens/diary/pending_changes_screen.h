#pragma once
// Everything that waits to be sent: the four diary queues of DataProvider, and the unsent arcade
// results, stopwatch results and world-explorer data. Each section shows while it has something
// waiting. Items can be discarded (files first) and failed ones retried; "Synchronizovat vše"
// runs a whole sync for the selected year, which sends everything listed here, the explorer's
// finished trails too. The screen keeps no data of its own: it rebuilds from the state holders
// whenever they notify.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/pending_changes.h"
#include "widgets/common/icons.h"

class ArcadeScoreProvider;
class DataProvider;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class StopwatchProvider;
class SyncProvider;
class WorldExplorerProvider;

// One entry of the section list.
struct PendingChangesContentSection {
  QString label;
  QString icon;
  int count = 0;
  std::function<QWidget*()> child;  // makes the section's view
};

// "run" → "běh"/"run", "vehicle" → "vozidlo"/"vehicle", anything else → "chůze"/"walk".
QString explorerModeLabel(const QString& mode);
// The explorer's unsent cells (newest first), then its unsent revisits (newest first).
QList<struct ExplorerPendingRow> explorerPendingRowsOf(const WorldExplorerProvider& explorer);

// Discarding a queued comment: its voice recording first (when it has one that exists), then the
// record. A recording that cannot be deleted fails the discard and keeps the record.
QCoro::Task<void> discardPendingComment(DataProvider* data,
                                        std::shared_ptr<PendingComment> comment);
// Discarding a queued attachment: its local copy first, then the record; a copy that cannot be
// deleted fails the discard and keeps the record.
QCoro::Task<void> discardPendingAttachment(DataProvider* data,
                                           std::shared_ptr<PendingAttachment> attachment);

// The visible sections (count above 0) in the list view, or beside a picker in the split layout.
class PendingChangesContent : public QWidget {
  Q_OBJECT
 public:
  explicit PendingChangesContent(QWidget* parent = nullptr);
  // Shows `sections` (in display order); the selected index stays, clamped to the visible ones.
  void setSections(QList<PendingChangesContentSection> sections, bool split);
  int selectedIndex() const { return _selected; }
  void selectSection(int index);
  QListWidget* picker() const { return _picker; }

 private:
  void _rebuild();

  QList<PendingChangesContentSection> _visible;
  bool _split = false;
  int _selected = 0;
  QVBoxLayout* _layout;
  QListWidget* _picker = nullptr;
  QWidget* _body = nullptr;
};

class PendingChangesScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataProvider* data = nullptr;
    std::function<std::optional<int>()> selectedYear;
    SyncProvider* sync = nullptr;  // its status drives the "sync all" action
    // A whole sync run for the selected year; by default SyncProvider::sync.
    std::function<void(std::optional<int>)> requestSync;
    ArcadeScoreProvider* arcade = nullptr;
    StopwatchProvider* stopwatch = nullptr;
    WorldExplorerProvider* explorer = nullptr;
    static Services fromRegistry();
  };

  explicit PendingChangesScreen(Services services, QWidget* parent = nullptr);

  PendingChangesContent* content() const { return _content; }
  QToolButton* syncAllButton() const { return _syncAll; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _updateSyncAction();
  void _retryPendingChanges();
  QList<PendingChangesContentSection> _sections();
  void _discard(QCoro::Task<void> task);

  Services _services;
  QToolButton* _syncAll = nullptr;
  QWidget* _title = nullptr;
  PendingChangesContent* _content = nullptr;
  bool _split = false;
};
