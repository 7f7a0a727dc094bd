#pragma once
// "/home/games/explorer/settings": every setting of the world explorer on one page — trail
// recording, the map's hexagon intensity, the sharing of the own position, the offline map, the
// trail records and the unsent records, and for administrators the GPS limit and the view of
// everybody. The settings live in the explorer holder; the page reads it and calls its setters,
// and shows what the holder tells when it notifies.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "navigation/router.h"

class ChangeNotifier;
class CollapsibleHeaderScaffold;
class QAbstractButton;
class QCheckBox;
class QLabel;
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
    static Services fromRegistry();
  };

  explicit WorldExplorerSettingsScreen(Services services, QWidget* parent = nullptr);

  // "10 s", "30 s", "1 min", "5 min": whole minutes from a minute up.
  static QString intervalLabel(int seconds);
  // "±60 m".
  static QString accuracyLabel(double metres);

  SettingsAdaptiveLayout* layout() const { return _layout; }
  CollapsibleHeaderScaffold* scaffold() const { return _scaffold; }
  QSlider* opacitySlider() const { return _opacity; }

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
  QLabel* _noShares = nullptr;
  QLabel* _noScopes = nullptr;
};

// The route "settings" below the explorer.
AppRoute explorerSettingsRoute();
