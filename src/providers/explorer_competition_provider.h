#pragma once
// The explorers' territory competition: rankings by region level and metric.
//
// So far only the construction exists: region level "okres", metric "steps"; nothing is fetched.

#include <QString>

#include "utils/change_notifier.h"

class ApiService;

class ExplorerCompetitionProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ExplorerCompetitionProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  const QString& regionLevel() const { return _regionLevel; }
  const QString& metric() const { return _metric; }

 private:
  ApiService* _api;
  QString _regionLevel = QStringLiteral("okres");
  QString _metric = QStringLiteral("steps");
};
