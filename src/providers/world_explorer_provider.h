#pragma once
// The world explorer: visited map cells, the travel mode and trail recording, with its own
// settings.
//
// So far only the construction exists: it keeps its services and its own SettingsService (which
// holds no state, so it sees the same preferences as every other one). The desktop has no watch, so
// there is no tracking status to follow. The positions shared
// with the user are an empty list so far.

#include <QList>
#include <memory>

#include "models/incoming_position.h"
#include "services/storage/settings_service.h"
#include "utils/change_notifier.h"

class ApiService;
class AuthProvider;
class ExplorerTrailService;

class WorldExplorerProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  WorldExplorerProvider(ApiService* api, AuthProvider* auth, ExplorerTrailService* trails,
                        std::unique_ptr<SettingsService> settings, QObject* parent = nullptr)
      : ChangeNotifier(parent),
        _api(api),
        _auth(auth),
        _trails(trails),
        _settings(std::move(settings)) {}

  ApiService* api() const { return _api; }
  AuthProvider* authProvider() const { return _auth; }
  ExplorerTrailService* trailService() const { return _trails; }
  SettingsService* settings() const { return _settings.get(); }
  // -- pending changes screen: what it reads (stand-in value until the explorer lands) --
  // Unsynced cells, revisits and finished trails.
  int pendingCount() const { return 0; }
  // -- end pending changes screen --
  // The positions shared with the user (none until the explorer fetches them).
  QList<IncomingPosition> incomingPositions() const { return {}; }

 private:
  ApiService* _api;
  AuthProvider* _auth;
  ExplorerTrailService* _trails;
  std::unique_ptr<SettingsService> _settings;
};
