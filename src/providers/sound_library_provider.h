#pragma once
// The sound library as its screens show it: the approved gallery and the proposals to moderate.
//
// So far only the construction exists: both lists start empty and nothing is loading. The two
// fetches only count what was asked for until the lists are fetched from the server.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ApiService;
class SoundLibraryService;

class SoundLibraryProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  SoundLibraryProvider(ApiService* api, SoundLibraryService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _service(service) {}

  ApiService* api() const { return _api; }
  SoundLibraryService* service() const { return _service; }
  bool isGalleryLoading() const { return false; }
  bool isPendingLoading() const { return false; }

  // The proposals waiting for moderation, loaded again.
  QCoro::Task<void> fetchPending() {
    ++_pendingFetches;
    notifyListeners();
    co_return;
  }
  // The approved gallery; `forceRefresh` bypasses what is cached.
  QCoro::Task<void> fetchGallery(bool forceRefresh = false) {
    ++_galleryFetches;
    if (forceRefresh) ++_forcedGalleryFetches;
    notifyListeners();
    co_return;
  }
  int pendingFetches() const { return _pendingFetches; }
  int galleryFetches() const { return _galleryFetches; }
  int forcedGalleryFetches() const { return _forcedGalleryFetches; }

 private:
  ApiService* _api;
  SoundLibraryService* _service;
  int _pendingFetches = 0;
  int _galleryFetches = 0;
  int _forcedGalleryFetches = 0;
};
