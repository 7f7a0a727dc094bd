#pragma once
// The anonymous wish box.
//
// So far only the construction exists: it starts empty and makes no request.

#include "utils/change_notifier.h"

class ApiService;

class WishBoxProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit WishBoxProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }

 private:
  ApiService* _api;
};
