// The stand-in's demo data lies where its demo walk goes: the demo leader's explored cells, the
// competition's units and the region the geocoder names at the walk are all around the walk that
// scripts/run replays, so walking it grows the region and shows the competition near the walker.

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <cmath>

#include "devserver/dev_server.h"
#include "game_logic/geo/web_mercator.h"
#include "game_logic/world_explorer_logic.h"
#include "models/explorer/explorer_models.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/json.h"

namespace demo_place_test {

using testing_support::runTask;
using testing_support::waitUntil;

constexpr qint64 kDemoLeader = 2;
// The demo data is where the walk is when it lies within this of one of its fixes.
constexpr double kNearMetres = 3000;

struct Fix {
  double lat, lng;
};

// "ddmm.mmmm" (or "dddmm.mmmm") to degrees.
double degrees(const QString& text, int degreeDigits) {
  return text.left(degreeDigits).toDouble() + text.mid(degreeDigits).toDouble() / 60;
}

QList<Fix> walkFixes() {
  QFile log(QStringLiteral(ORVIK_DEMO_WALK_LOG));
  if (!log.open(QIODevice::ReadOnly)) return {};
  QList<Fix> fixes;
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QStringList fields = QString::fromLatin1(line).split(u',');
    if (fields.size() < 6 || fields[0] != QLatin1String("$GPGGA")) continue;
    fixes << Fix{degrees(fields[2], 2), degrees(fields[4], 3)};
  }
  return fixes;
}

double metresToWalk(const QList<Fix>& walk, double lat, double lng) {
  double nearest = INFINITY;
  for (const Fix& fix : walk)
    nearest = std::min(nearest, geo::sphereDistanceMetres(lat, lng, fix.lat, fix.lng, 6371000.0));
  return nearest;
}

QString reverseName(const QString& origin, const Fix& at) {
  QNetworkAccessManager network;
  QUrl url(origin + QStringLiteral("/reverse"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  query.addQueryItem(QStringLiteral("lat"), QString::number(at.lat, 'f', 6));
  query.addQueryItem(QStringLiteral("lon"), QString::number(at.lng, 'f', 6));
  url.setQuery(query);
  QNetworkReply* reply = network.get(QNetworkRequest(url));
  waitUntil([reply] { return reply->isFinished(); });
  const Json body = Json::parse(reply->readAll().toStdString(), nullptr, false);
  reply->deleteLater();
  if (!body.is_object() || !body.contains("address")) return {};
  for (const char* key : {"village", "town", "city"})
    if (body["address"].contains(key))
      return QString::fromStdString(body["address"][key].get<std::string>());
  return {};
}

TEST(DemoPlace, TheExplorerDemoDataLiesAroundTheDemoWalk) {
  const QList<Fix> walk = walkFixes();
  ASSERT_GT(walk.size(), 10);
  devserver::DevServer server;
  QString error;
  ASSERT_TRUE(server.loadDemoData({}, &error)) << error.toStdString();
  ASSERT_TRUE(server.start());
  FakeSecureStore store;
  store.values().insert(QStringLiteral("access_token"),
                        server.store().openSession(kDemoLeader).accessToken);
  AuthService auth(&store);
  ApiService api(&auth, nullptr, server.url().toString());

  const ExplorerCellPull cells = runTask(api.fetchExplorerCells(std::nullopt));
  ASSERT_FALSE(cells.cells.isEmpty());
  for (const Json& cell : cells.cells) {
    const QString index = QString::fromStdString(cell.value("h3Index", std::string()));
    const GeoPoint centre = WorldExplorerLogic::h3Center(index);
    EXPECT_LT(metresToWalk(walk, centre.lat, centre.lng), kNearMetres) << index.toStdString();
  }

  const std::optional<Json> competition =
      runTask(api.fetchExplorerCompetition(QStringLiteral("obec")));
  ASSERT_TRUE(competition);
  ASSERT_FALSE((*competition)["units"].empty());
  const Json& first = (*competition)["units"][0];
  EXPECT_LT(metresToWalk(walk, first["center"][0].get<double>(), first["center"][1].get<double>()),
            kNearMetres)
      << first.dump();

  // The village the geocoder names where the walk starts is one of the regions whose progress the
  // explorer shows.
  const QString village = reverseName(server.url().toString(), walk.first());
  ASSERT_FALSE(village.isEmpty());
  QStringList regions;
  for (const Json& region : runTask(api.fetchExplorerRegionsProgress()))
    regions << QString::fromStdString(region.value("sName", std::string()));
  EXPECT_TRUE(regions.contains(village))
      << village.toStdString() << " not in " << regions.join(u", ").toStdString();
}

}  // namespace demo_place_test
