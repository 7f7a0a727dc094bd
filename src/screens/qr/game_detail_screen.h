#pragma once
// "/home/games/qr/<id>": the player's page of one QR game. It loads the game's checkpoints,
// standings and the player's progress into the QR state holder and shows them in three tabs (a tab
// bar when narrow, a side list beside them when wide), offers the scan page for a running game,
// shows this game's queued scans with a way to send them, and plays the fanfare when the found
// set becomes complete while the page looks on.
//
// A keyboard-wedge scanner types a code and Enter into the page itself: while the hardware
// scanner setting is on the page holds the keyboard focus (taken back after a loss while nothing
// lies over it), gathers up to 200 characters and takes the line on Enter. The code goes the scan
// page's road (QrScanPath), one at a time: a different code that arrives meanwhile waits behind
// it (the page says so), a repeat of it is a double read and is dropped.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "screens/qr/qr_routes.h"
#include "screens/qr/qr_scan_path.h"
#include "widgets/qr/qr_scan_result_sheet.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QrGamesProvider;
class QrCheckpointPictures;
class QrTabSidebar;
class WavPlayer;

class GameDetailScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWedgeLimit = 200;
  static constexpr int kSidebarWidth = 248;

  struct Services {
    // The hardware-scanner setting as it is now.
    std::function<bool()> useHwScanner;
    // Opens a page and completes when it has closed (the scan page).
    std::function<QCoro::Task<void>(QString location, std::any extra)> pushAndWait;
    std::function<void(const QString& location)> push;
    // The answer's sheet; completes when it has closed.
    std::function<QCoro::Task<void>(QWidget* context, QrScanResult result)> showResult;
    // The fanfare's player; none: the process's.
    WavPlayer* player = nullptr;
    // The token of the checkpoints' pictures (sent only to the current server).
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;

    static Services system();
  };

  GameDetailScreen(QrGamesProvider* games, QrGame game, std::optional<QrGamePosition> position,
                   Services services, QWidget* parent = nullptr);
  ~GameDetailScreen() override;

  const QrGame& game() const { return _game; }
  int currentTab() const { return _tab; }
  void setCurrentTab(int index);
  bool isWide() const { return _wide; }
  bool isScanning() const;
  // The wedge's codes waiting behind the one on its way.
  QStringList waitingCodes() const;
  // What the wedge has typed since the last Enter.
  const QString& wedgeBuffer() const { return _wedge; }
  QTabBar* tabBar() const { return _tabs; }
  QrTabSidebar* sidebar() const { return _sidebar; }
  QPushButton* scanButton() const { return _scan; }
  // The tab views: checkpoints, scoreboard, progress.
  QWidget* tabView(int index) const;

  // One wedge line, as Enter hands it over.
  QCoro::Task<void> handleHwScan(QString text);
  // Sends the game's queue and says what came of it: sent, nothing to send, held back by an
  // unanswered user switch, or failed with the reason.
  QCoro::Task<void> syncPending();
  static QString heldText();
  QCoro::Task<void> openScanner();
  QCoro::Task<void> refresh();
  // The checkpoints' pictures full screen from `start`, on top of this page.
  QCoro::Task<void> openViewer(QStringList urls, int start);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void _retranslate();
  void _rebuild();
  void _updateLayout();
  void _checkFanfareTrigger();
  void _takeFocus();
  bool _isTopmost() const;
  bool _wedgeOn() const;
  void _showMessage(const QString& text, bool warning = false);
  QrScanPath::Steps _scanSteps();
  void _showWaiting();

  QPointer<QrGamesProvider> _games;
  QrGame _game;
  std::optional<QrGamePosition> _position;
  Services _services;
  QByteArray _fanfareWav;
  std::optional<bool> _lastAllFound;
  bool _wide = false;
  int _tab = 0;
  QString _wedge;

  QLabel* _title = nullptr;
  QToolButton* _queue = nullptr;
  QToolButton* _refresh = nullptr;
  QToolButton* _log = nullptr;
  QTabBar* _tabs = nullptr;
  QStackedWidget* _states = nullptr;  // spinner, error, content
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  QVBoxLayout* _banners = nullptr;
  QVBoxLayout* _waitingSlot = nullptr;
  QrScanPath* _path = nullptr;
  QrTabSidebar* _sidebar = nullptr;
  QWidget* _divider = nullptr;
  QStackedWidget* _views = nullptr;
  QPushButton* _scan = nullptr;
  QrCheckpointPictures* _pictures = nullptr;
};

// The tab list of the wide layout: one dense entry per tab, the current one drawn selected.
class QrTabSidebar : public QWidget {
  Q_OBJECT
 public:
  explicit QrTabSidebar(QWidget* parent = nullptr);
  void setEntries(const QList<std::pair<QString, QString>>& labelsAndIcons);
  void setCurrent(int index);
  int current() const { return _current; }
  QPushButton* entry(int index) const;

 signals:
  void chosen(int index);

 private:
  QVBoxLayout* _column = nullptr;
  QList<QPushButton*> _entries;
  int _current = 0;
};
