/*
 * Turns the body of the server's answer into the dashboard's two policy maps, putting both members
 * through the same object check and replacing only an absent "games" with an empty map.
 */
#include "models/dashboard/dashboard_server_config.h"

namespace {

std::optional<QMap<QString, QString>> policyMapOrNone(const Json& me, const char* key) {
  if (!me.is_object()) return std::nullopt;
  const auto found = me.find(key);
  if (found == me.end() || !found->is_object()) return std::nullopt;
  QMap<QString, QString> map;
  for (auto it = found->begin(); it != found->end(); ++it) {
    const Json& value = it.value();
    // A dumped text would keep its JSON quotes ("on" would arrive with them inside the value), so
    // texts are taken out directly.
    map.insert(QString::fromStdString(it.key()),
               value.is_string() ? QString::fromStdString(value.get<std::string>())
                                 : QString::fromStdString(value.dump()));
  }
  return map;
}

}  // namespace

DashboardServerConfig buildDashboardServerConfig(const Json& me) {
  DashboardServerConfig config;
  config.quickActions = policyMapOrNone(me, "quickActions");
  config.games = policyMapOrNone(me, "games").value_or(QMap<QString, QString>{});
  return config;
}
