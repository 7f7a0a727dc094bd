#pragma once
// The campers' karma: the leaderboard, the dashboard highlights and a person's history.
//
// So far only the construction exists: it starts empty and not loading, and makes no request;
// the dashboard's refresh of its karma cards is accepted and does nothing yet.

#include <QString>
#include <optional>

#include "utils/change_notifier.h"

class ApiService;

class KarmaProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit KarmaProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }
  bool isLoading() const { return _isLoading; }
  // The dashboard's karma of `year` (none: all years) for the signed-in `userId`.
  void refreshDashboardData(std::optional<int> year, std::optional<QString> userId) {
    Q_UNUSED(year);
    Q_UNUSED(userId);
  }

 private:
  ApiService* _api;
  bool _isLoading = false;
};
