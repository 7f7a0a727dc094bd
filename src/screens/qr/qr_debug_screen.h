#pragma once
// "/home/qr-debug/<game id>": the lines of the QR log ("qr_debug.log") that belong to one game and
// to the signed-in account, newest first. The log can be copied, sent with a problem report or
// cleared (every game's lines). The screen is Czech in every language: it is a tool for whoever
// helps with a failed scan.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/data_owner.h"

#include "services/diagnostics/file_log.h"

class CollapsibleHeaderScaffold;
class FileLogModel;
class GrowingListView;
class ProgressRing;
class QLabel;
class QToolButton;

class QrDebugScreen : public QWidget {
  Q_OBJECT
 public:
  explicit QrDebugScreen(qint64 gameId, QWidget* parent = nullptr);

  qint64 gameId() const { return _gameId; }

  // Whether the entry's detail names the game: "gameId=<id>" followed by a blank, or at the end.
  // So game 1 never takes the lines of game 12.
  static bool forThisGame(const FileLogEntry& entry, qint64 gameId);
  // Whether the entry is the signed-in account's (`owners`: the application's, none while it has
  // installed none, when every entry counts). With nobody signed in no entry is.
  static bool forOwner(const FileLogEntry& entry, const std::optional<DataOwners>& owners);

  // The entries shown, oldest first, one line each (fileLogText).
  QString logAsText() const;

  // Reads the whole log again and keeps this game's entries.
  QCoro::Task<void> refresh();

  const QList<FileLogEntry>& entries() const { return _entries; }  // newest first
  bool isLoading() const { return _loading; }
  GrowingListView* listView() const { return _listView; }

 private:
  QCoro::Task<void> _clear();
  void _copy();
  void _report();
  void _rebuild();

  qint64 _gameId;
  QList<FileLogEntry> _entries;
  bool _loading = true;

  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QToolButton* _reportButton = nullptr;
  QToolButton* _copyButton = nullptr;
  QToolButton* _clearButton = nullptr;
  QToolButton* _refreshButton = nullptr;
  QLabel* _statusIcon = nullptr;
  QLabel* _status = nullptr;
  ProgressRing* _loadingRing = nullptr;
  QLabel* _emptyText = nullptr;
  FileLogModel* _model = nullptr;
  GrowingListView* _listView = nullptr;
};
