#pragma once
// The report-card jobs of the signed-in user, polled while a job runs.
//
// So far only the construction exists: it starts with no jobs and no error, and makes no request.

#include <QString>
#include <optional>

#include "utils/change_notifier.h"

class ApiService;

class ReportsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ReportsProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  const std::optional<QString>& error() const { return _error; }

 private:
  ApiService* _api;
  std::optional<QString> _error;
};
