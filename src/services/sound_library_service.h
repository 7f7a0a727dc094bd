#pragma once
// The moderated sound library: the approved gallery (cached) and the proposals awaiting moderation.
//
// So far only the construction exists: it keeps the server client and makes no request.

class ApiService;

class SoundLibraryService {
 public:
  explicit SoundLibraryService(ApiService* api) : _api(api) {}

  ApiService* api() const { return _api; }

 private:
  ApiService* _api;
};
