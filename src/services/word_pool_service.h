#pragma once
// The server's word pools and the daily word of the word games, cached in the preferences.
//
// So far only the construction exists: it keeps the server client and the shared preference store
// and makes no request.

#include <memory>

class ApiService;
class PreferenceStore;

class WordPoolService {
 public:
  WordPoolService(ApiService* api, std::shared_ptr<PreferenceStore> preferences)
      : _api(api), _preferences(std::move(preferences)) {}

  ApiService* api() const { return _api; }
  PreferenceStore* preferences() const { return _preferences.get(); }

 private:
  ApiService* _api;
  std::shared_ptr<PreferenceStore> _preferences;
};
