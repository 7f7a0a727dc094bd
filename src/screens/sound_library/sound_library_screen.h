#pragma once
// The sound library: everyone browses and listens to the approved sounds and proposes new ones;
// managers also moderate the proposals (a second tab with a badge of their number) and add sounds
// directly; administrators delete sounds with a long press.
//
// The lists belong to SoundLibraryProvider and outlive the screen; the screen loads them after its
// first frame (the gallery from the catalogue's cache when it holds one).

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/sound_entry.h"

class AudioPlayer;
class AuthProvider;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class SoundGridModel;
class SoundGridView;
class SoundLibraryProvider;

class SoundLibraryScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    SoundLibraryProvider* sounds = nullptr;
    AuthProvider* auth = nullptr;
    // The roles; by default read from `auth` (managers: group above 2, administrators: "4").
    std::function<bool()> isManager;
    std::function<bool()> isAdmin;
    // Players of the cells and tiles; by default the system's.
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // The proposal sheet; by default the real one. Answers true after a submission.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, bool adminMode)> proposeSheet;
    // The deletion question and the rejection reason; by default the dialogs.
    std::function<QCoro::Task<bool>(QWidget* context)> confirmDelete;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> askReason;
    static Services fromRegistry();
  };

  SoundLibraryScreen(Services services, bool openModerationTab, QWidget* parent = nullptr);
  ~SoundLibraryScreen() override;

  bool isManager() const { return _isManager; }
  bool canDelete() const;
  // The tabs (managers only), else null.
  QTabWidget* tabs() const { return _tabs; }
  // The moderation tab's badge, else null.
  QLabel* badge() const { return _badge; }
  QWidget* addAction() const { return _addAction; }
  QWidget* proposeButton() const;
  SoundGridView* galleryGrid() const { return _grid; }
  QListView* pendingList() const { return _pendingList; }

  void playCell(int row);
  QCoro::Task<void> deleteCell(int row);
  void togglePendingPlay(int row);
  QCoro::Task<void> approvePending(int row);
  QCoro::Task<void> rejectPending(int row);
  QCoro::Task<void> openSheet(bool adminMode);
  // Whether the pending tile of `id` is busy (its buttons disabled).
  bool isBusy(const QString& id) const { return _busy.contains(id); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> runPendingAction(QString id, std::function<QCoro::Task<void>()> action,
                                     QString success);
  AudioPlayer* playerFor(const QString& key);
  // Sets every text the screen shows in the current language.
  void retranslate();
  // Paints the badge and the propose button's icon in the current scheme.
  void paintScheme();
  void rebuild();
  void rebuildPending();

  Services _services;
  bool _isManager = false;
  QLabel* _title = nullptr;
  QLabel* _galleryEmpty = nullptr;
  QLabel* _pendingEmpty = nullptr;
  QTabWidget* _tabs = nullptr;
  QLabel* _badge = nullptr;
  QWidget* _addAction = nullptr;
  QPushButton* _propose = nullptr;
  QStackedWidget* _galleryStack = nullptr;
  SoundGridModel* _galleryModel = nullptr;
  SoundGridView* _grid = nullptr;
  QStackedWidget* _pendingStack = nullptr;
  QListView* _pendingList = nullptr;
  class PendingModel* _pendingModel = nullptr;
  class QTimer* _hold = nullptr;
  QHash<QString, std::shared_ptr<AudioPlayer>> _players;
  QSet<QString> _playing;
  QHash<QString, double> _progress;
  QSet<QString> _busy;
};
