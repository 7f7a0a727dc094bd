#pragma once
// Base of the state holders that load what they show from the server through the API: the one
// flag of their load on its way and the text of the last failure, which their screens show beside
// what is held (a failure keeps the held list; each holder says which operations set the text).

#include <QString>
#include <optional>

#include "utils/change_notifier.h"

class ApiService;

class ServerStateHolder : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ServerStateHolder(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  bool isLoading() const { return _isLoading; }
  const std::optional<QString>& error() const { return _error; }

 protected:
  ApiService* _api;
  bool _isLoading = false;
  std::optional<QString> _error;
};
