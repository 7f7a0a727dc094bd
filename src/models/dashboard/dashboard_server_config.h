#pragma once
// The server's policy for the dashboard's quick actions and the games, as "/data/me" sends it at
// the top level of its body: {"quickActions": {key: policy}, "games": {key: policy}}.
//
// Only an object counts as a policy map; its values become texts whatever their JSON kind (a text
// unchanged, true "true", 2 "2", null "null"). Without a "quickActions" object the quick-action
// policy is absent, so the stored one stays; without a "games" object the games policy is empty,
// so every game restriction is lifted.

#include <QMap>
#include <QString>
#include <optional>

#include "utils/json.h"

struct DashboardServerConfig {
  std::optional<QMap<QString, QString>> quickActions;
  QMap<QString, QString> games;
};

DashboardServerConfig buildDashboardServerConfig(const Json& me);
