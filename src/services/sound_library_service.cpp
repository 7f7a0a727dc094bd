/*
 * Keeps the last list read together with the base URL it came from, and serves it only while that
 * URL is the current one.
 */
#include "services/sound_library_service.h"

#include "config/api_config.h"
#include "services/api/api_service.h"

std::optional<QList<SoundEntry>> SoundLibraryService::cached() const {
  // Another server's list is hidden here, not erased: it is valid again if the user returns to
  // that server before a new read replaces it.
  if (!_cache || _cacheServer != ApiConfig::currentBaseUrl()) return std::nullopt;
  return _cache;
}

QCoro::Task<QList<SoundEntry>> SoundLibraryService::getSounds(bool force) {
  if (!force) {
    std::optional<QList<SoundEntry>> hit = cached();
    if (hit && !hit->isEmpty()) co_return *hit;
  }
  // Noted before the await: if the current server changes while the request runs, the list stays
  // marked with the earlier one and cached() refuses it.
  const QString server = ApiConfig::currentBaseUrl();
  const QList<Json> list = co_await _api->getSounds();
  QList<SoundEntry> entries = SoundEntry::listFromJson(list);
  _cache = entries;
  _cacheServer = server;
  co_return entries;
}

namespace {
// Returned by reference, so setSharedLookup replaces the very function that shared() calls.
std::function<SoundLibraryService*()>& sharedSoundLibraryLookup() {
  static std::function<SoundLibraryService*()> lookup;
  return lookup;
}
}  // namespace

SoundLibraryService* SoundLibraryService::shared() {
  const auto& lookup = sharedSoundLibraryLookup();
  return lookup ? lookup() : nullptr;
}

void SoundLibraryService::setSharedLookup(std::function<SoundLibraryService*()> lookup) {
  sharedSoundLibraryLookup() = std::move(lookup);
}
