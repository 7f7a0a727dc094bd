#pragma once
// The sound library as its screens show it: the approved gallery and the proposals to moderate.
//
// So far only the construction exists: both lists start empty and nothing is loading.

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

 private:
  ApiService* _api;
  SoundLibraryService* _service;
};
