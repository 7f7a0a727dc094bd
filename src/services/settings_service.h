/*
 * Instances hold no fields, so separate ones read the same stored values.
 */
#pragma once
// The application's preferences.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class SettingsService {
 public:
  SettingsService() = default;

  QCoro::Task<std::optional<QString>> getServerUrl();
};
