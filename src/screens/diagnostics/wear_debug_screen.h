#pragma once
// "/home/wear-debug": the watch log ("wear_debug.log"), newest entry first, with the watch's
// reachability; the log can be copied, cleared or sent with a problem report.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "services/diagnostics/file_log.h"

class CollapsibleHeaderScaffold;
class QLabel;
class QToolButton;
class QVBoxLayout;

class WearDebugScreen : public QWidget {
  Q_OBJECT
 public:
  explicit WearDebugScreen(QWidget* parent = nullptr);

  // "HH:mm:ss d.M.", the time form of the debug screens' tiles.
  static QString formatTime(const QDateTime& time);
  // The entries oldest first, one line each: time, " [source] ", event and " — detail" when the
  // detail is not empty.
  static QString logText(const QList<FileLogEntry>& oldestFirst);

  // Reads the log and the watch's status again.
  QCoro::Task<void> refresh();

  const QList<FileLogEntry>& entries() const { return _entries; }  // newest first
  bool isLoading() const { return _loading; }

 private:
  QCoro::Task<void> _clear();
  void _copy();
  void _report();
  void _rebuild();

  QList<FileLogEntry> _entries;
  std::optional<bool> _watchConnected;
  bool _loading = true;

  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QToolButton* _reportButton = nullptr;
  QToolButton* _copyButton = nullptr;
  QToolButton* _deleteButton = nullptr;
  QToolButton* _refreshButton = nullptr;
  QLabel* _statusIcon = nullptr;
  QLabel* _status = nullptr;
  QVBoxLayout* _list = nullptr;
};
