#pragma once
// The catalogue of approved sounds with a memory cache, shared by the library screen and the sound
// picker of the comment inputs.
//
// getSounds answers from the cache unless forced or empty; a failed read leaves the cache as it
// was. The cache belongs to the server it was read from: when the current server changes, it is
// dropped, since the old server's paths and ids mean nothing to the new one.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "models/sound_entry.h"

class ApiService;

class SoundLibraryService {
 public:
  explicit SoundLibraryService(ApiService* api) : _api(api) {}

  ApiService* api() const { return _api; }

  QCoro::Task<QList<SoundEntry>> getSounds(bool force = false);
  void invalidate() { _cache.reset(); }
  // The cached list of the current server, if any.
  std::optional<QList<SoundEntry>> cached() const;

  // The application's instance for views that are built without one (the comment inputs' sound
  // button): the application installs the lookup; null while none is installed or built.
  static SoundLibraryService* shared();
  static void setSharedLookup(std::function<SoundLibraryService*()> lookup);

 private:
  ApiService* _api;
  std::optional<QList<SoundEntry>> _cache;
  QString _cacheServer;
};
