#pragma once
// The players' personal QR login codes, as organisers manage them.
//
// So far only the construction exists: no codes, not loading, no error; nothing is fetched.

#include <QString>
#include <optional>

#include "utils/change_notifier.h"

class ApiService;

class QrLoginCodesProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit QrLoginCodesProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  bool isLoading() const { return _isLoading; }
  const std::optional<QString>& error() const { return _error; }

 private:
  ApiService* _api;
  bool _isLoading = false;
  std::optional<QString> _error;
};
