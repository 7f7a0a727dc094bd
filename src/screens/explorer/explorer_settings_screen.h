#pragma once
// "/home/games/explorer/settings": every setting of the world explorer on one page — trail
// recording, the map's hexagon intensity, the sharing of the own position, the offline map, the
// trail records and the unsent records, and for administrators the GPS limit and the view of
// everybody. The settings live in the explorer holder; the page reads it and calls its setters,
// and shows what the holder tells when it notifies.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "game_logic/geo/web_mercator.h"
#include "game_logic/world_explorer_logic.h"

#include "navigation/router.h"
#include "screens/explorer/explorer_settings_sharing.h"

class ChangeNotifier;
class CollapsibleHeaderScaffold;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class SettingsAdaptiveLayout;
class WorldExplorerProvider;

class WorldExplorerSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    WorldExplorerProvider* explorer = nullptr;
    // The signed-in user is an administrator (group "4"); `authChanged` tells when that may
    // have changed.
    std::function<bool()> isAdmin;
    ChangeNotifier* authChanged = nullptr;
    // Opens a page over this one (the unsent records); none: the application's navigator.
    std::function<void(QWidget*)> pushPage;
    // Fetches the street-map tiles of an area into the tile cache, answering how many failed;
    // none: the tile provider's own download.
    using Download = std::function<QCoro::Task<int>(geo::GeoBox, int minZoom, int maxZoom,
                                                    std::function<void(double)> progress,
                                                    std::function<bool()> cancelled)>;
    Download download;
    // Where the download is centred; none: the explorer's last valid fix.
    std::function<std::optional<GeoPoint>()> position;
    // Whom the sharing sheets offer.
    ExplorerShareCandidates candidates;
    // Empties the map tile cache; none: the tile provider's own clear.
    std::function<QCoro::Task<void>()> clearCache;
    static Services fromRegistry();
  };

  explicit WorldExplorerSettingsScreen(Services services, QWidget* parent = nullptr);

  // "10 s", "30 s", "1 min", "5 min": whole minutes from a minute up.
  static QString intervalLabel(int seconds);
  // "±60 m".
  static QString accuracyLabel(double metres);

  // The tile cache holds this many tiles; a larger download would push out its own first tiles.
  static constexpr qint64 kCacheTiles = 5000;
  // Why an area past the cache is not downloaded, under the estimate and when the button refuses.
  static QString tooLargeText();
  // The square around a point, `km` from its centre to each side.
  static geo::GeoBox areaAround(double lat, double lng, double km);
  // "Odhadovaný počet dlaždic: ~<tiles> (~<MB> MB)", each tile reckoned at 40 kB.
  static QString estimateText(qint64 tiles);
  // The closing message of a download of `tiles` of which `failed` could not be fetched.
  static QString downloadedText(qint64 tiles, int failed, double km, int minZoom, int maxZoom);

  // The offline download's choices, as the sliders set them.
  void setDownloadArea(double km, int minZoom, int maxZoom);
  QPushButton* downloadButton() const { return _downloadButton; }
  QPushButton* cancelDownloadButton() const { return _cancelDownload; }
  QLabel* estimateLabel() const { return _estimate; }
  bool isDownloading() const { return _downloading; }
  double downloadProgress() const { return _downloadProgress; }

  SettingsAdaptiveLayout* layout() const { return _layout; }
  CollapsibleHeaderScaffold* scaffold() const { return _scaffold; }
  QSlider* opacitySlider() const { return _opacity; }
  ExplorerSharingCard* sharingCard() const { return _sharing; }
  QPushButton* clearCacheButton() const { return _clearButton; }
  bool isClearingCache() const { return _clearingCache; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _buildTrailCard();
  QWidget* _buildMapCard();
  QWidget* _buildSharingCard();
  QWidget* _buildOfflineCard();
  QWidget* _buildDataCard();
  QWidget* _buildAdminCard();
  // Makes the cards anew (a language, a theme, the administrator's role).
  void _rebuild();
  // Shows the holder's values in the cards there are.
  void _refresh();
  void _refreshOffline();
  std::optional<GeoPoint> _position() const;
  QCoro::Task<void> _startDownload();
  // Empties the tile cache; a failure goes on to the report of uncaught errors.
  QCoro::Task<void> _clearCache();
  void _refreshClearing();

  Services _services;
  QPointer<WorldExplorerProvider> _explorer;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  SettingsAdaptiveLayout* _layout = nullptr;
  bool _admin = false;
  bool _fetched = false;

  QCheckBox* _autoStart = nullptr;
  QCheckBox* _trailEnabled = nullptr;
  QWidget* _intervalBox = nullptr;
  QList<QAbstractButton*> _intervalChips;
  QLabel* _opacityValue = nullptr;
  QSlider* _opacity = nullptr;
  QList<QLabel*> _legendDots;
  QLabel* _pendingSubtitle = nullptr;
  QLabel* _accuracyValue = nullptr;
  QList<QAbstractButton*> _accuracyChips;
  QWidget* _readings = nullptr;
  QLabel* _currentReading = nullptr;
  QWidget* _currentBox = nullptr;
  QLabel* _rejectedReading = nullptr;
  QWidget* _rejectedBox = nullptr;
  QCheckBox* _viewAll = nullptr;
  double _downloadRadiusKm = 10;
  int _downloadMinZoom = 10;
  int _downloadMaxZoom = 15;
  bool _downloading = false;
  double _downloadProgress = 0;
  std::shared_ptr<bool> _downloadCancelled = std::make_shared<bool>(false);
  QSlider* _radius = nullptr;
  QLabel* _radiusValue = nullptr;
  QSlider* _zoomLow = nullptr;
  QSlider* _zoomHigh = nullptr;
  QLabel* _zoomValue = nullptr;
  QLabel* _estimate = nullptr;
  QLabel* _tooLarge = nullptr;
  QPushButton* _downloadButton = nullptr;
  QWidget* _progressBox = nullptr;
  QProgressBar* _progressBar = nullptr;
  QLabel* _progressText = nullptr;
  QPushButton* _cancelDownload = nullptr;
  ExplorerSharingCard* _sharing = nullptr;
  bool _clearingCache = false;
  QPushButton* _clearButton = nullptr;
  QWidget* _clearRing = nullptr;
};

// The route "settings" below the explorer.
AppRoute explorerSettingsRoute();
