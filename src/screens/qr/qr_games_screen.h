#pragma once
// "/home/games/qr": the QR games the server offers the player (or the cached copy offline), each
// as a card with its mode and state, from which a running or ended game opens. The page asks once
// for the device position that the game's scans then carry; without one (refused, no source, no
// fix within the limit) a banner says that scans may not be accepted, and "Allow" asks again.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/qr_game_models.h"
#include "screens/qr/qr_routes.h"

class CollapsibleHeaderScaffold;
class PositionSource;
class QGridLayout;
class QToolButton;
class QVBoxLayout;
class QrGamesProvider;

class QrGamesScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    // The position source of one request pass (the NMEA log of the preferences, else the
    // system's).
    std::function<QCoro::Task<std::unique_ptr<PositionSource>>()> position;
    std::function<void(const QString& location, std::any extra)> push;
    std::chrono::milliseconds fixLimit{10000};

    static Services system();
  };

  QrGamesScreen(QrGamesProvider* games, Services services, QWidget* parent = nullptr);
  ~QrGamesScreen() override;

  // The position request: permission, then one fix within the limit; any failure sets the flag.
  QCoro::Task<void> requestLocation();
  bool locationDenied() const { return _locationDenied; }
  const std::optional<QrGamePosition>& position() const { return _position; }
  // The card's tap: a game that has started or ended opens; one not yet started only says so.
  void openGame(const QrGame& game);
  // 0 while the cards lie one under another, else the grid's columns.
  int gridColumns() const { return _columns; }

  // "Offline — showing cached data from 5.7.2025 09:04" (or "… unknown date").
  static QString offlineText(const std::optional<QDateTime>& lastSync);
  static QString modeText(const QString& mode);
  static QColor modeColor(const QString& mode);
  static QString statusText(const QrGame& game);
  static QColor statusColor(const QrGame& game);
  // Whether the card opens the game's page.
  static bool opens(const QrGame& game);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _retranslate();
  void _rebuild();
  QWidget* _card(const QrGame& game);
  QWidget* _locationBanner();
  QWidget* _centredMessage(const QString& icon, const QColor& color, const QString& text,
                           bool retry);
  QCoro::Task<void> _refresh();

  QPointer<QrGamesProvider> _games;
  Services _services;
  std::unique_ptr<PositionSource> _source;
  std::optional<QrGamePosition> _position;
  bool _locationDenied = false;
  bool _requesting = false;
  int _columns = 0;
  int _shownColumns = -1;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QVBoxLayout* _list = nullptr;
  QToolButton* _refreshButton = nullptr;
};

// The "dd.M.yyyy HH:mm" form of the QR pages' offline banners: day and month unpadded, hour and
// minute padded ("5.7.2025 09:04"); "unknown date" without a time.
QString qrOfflineStamp(const std::optional<QDateTime>& time);
