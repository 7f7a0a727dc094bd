// The territory competition's "cell" level with 2,000 hexes, from the reply's bytes to the first
// painted frame of the map at 1280 × 800 (reading the reply, ranking the leaders, outlining every
// cell, fitting the camera and painting), as a ratio to a yardstick measured in the same run:
// parsing the same bytes with nlohmann and filling and stroking the same 2,000 outlines, already
// in pixels, on a 1280 × 800 picture. Aim: at most 2.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "game_logic/geo/web_mercator.h"
#include "game_logic/world_explorer_logic.h"
#include "models/explorer/competition_models.h"
#include "utils/json.h"
#include "widgets/explorer/competition_map.h"
#include "widgets/map/map_view.h"

namespace competition_bench_detail {

constexpr QSize kFrame(1280, 800);
constexpr int kHexes = 2000;
constexpr int kRepeats = 9;

template <class F>
double medianMs(F&& work) {
  std::vector<double> times;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// 2,000 distinct cells around the demo camp, each led by one of 30 people, as the server sends
// them.
QByteArray replyBytes() {
  std::mt19937 random(7);
  QSet<QString> seen;
  Json units = Json::array();
  for (int row = 0; static_cast<int>(units.size()) < kHexes; ++row) {
    for (int col = 0; col < 60 && static_cast<int>(units.size()) < kHexes; ++col) {
      const double lat = 48.70 + row * 0.0009;
      const double lng = 13.95 + col * 0.0013;
      const QString cell = WorldExplorerLogic::geoToH3(lat, lng);
      if (seen.contains(cell)) continue;
      seen.insert(cell);
      const GeoPoint centre = WorldExplorerLogic::h3Center(cell);
      Json top = Json::array();
      for (int k = 0; k < 3; ++k) {
        const int pid = int(random() % 30) + 1;
        top.push_back({{"pid", pid}, {"name", "Průzkumník " + std::to_string(pid)}, {"n", 30 - k}});
      }
      units.push_back({{"shape", "hex"},
                       {"h3", cell.toStdString()},
                       {"center", Json::array({centre.lat, centre.lng})},
                       {"cells", {{"total", 60}, {"top", top}}},
                       {"steps", {{"total", 900}, {"top", top}}}});
    }
  }
  const Json body = {{"data", {{"level", "cell"}, {"units", units}}}};
  return QByteArray::fromStdString(body.dump());
}

}  // namespace competition_bench_detail

int main(int argc, char** argv) {
  namespace d = competition_bench_detail;
  QApplication app(argc, argv);
  const QByteArray bytes = d::replyBytes();

  // The subject: what the screen does with a reply, up to its first frame.
  QImage frame(d::kFrame, QImage::Format_ARGB32_Premultiplied);
  MapView map;
  map.resize(d::kFrame);
  QList<MapPolygon> drawn;
  const double subject = d::medianMs([&] {
    const std::optional<Json> body = json::parse(bytes);
    const CompetitionResponse response = CompetitionResponse::fromJson((*body)["data"]);
    const QString metric = QStringLiteral("steps");
    const QList<CompetitionLeader> leaders = competitionLeaders(response.units, metric);
    CompetitionShapes shapes = competitionShapes(response.units, metric, leaders);
    drawn = shapes.polygons;
    map.setPolygons(std::move(shapes.polygons));
    map.fitBounds(*competitionFitBox(response.units), QMargins(32, 32, 32, 32));
    frame.fill(Qt::transparent);
    map.render(&frame);
  });

  // The yardstick: the same bytes parsed, the same outlines filled and stroked, in pixels.
  const geo::Camera camera = map.camera();
  QList<QPolygonF> outlines;
  const QPointF origin = geo::project(camera.center, camera.zoom) -
                         QPointF(d::kFrame.width() / 2.0, d::kFrame.height() / 2.0);
  for (const MapPolygon& polygon : drawn) {
    QPolygonF outline;
    for (const geo::LatLng& p : polygon.points) outline << geo::project(p, camera.zoom) - origin;
    outlines << outline;
  }
  QImage plain(d::kFrame, QImage::Format_ARGB32_Premultiplied);
  const double yardstick = d::medianMs([&] {
    const nlohmann::json body = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    if (body["data"]["units"].size() != static_cast<size_t>(d::kHexes)) std::abort();
    plain.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter painter(&plain);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 0x8A), 1));
    for (qsizetype i = 0; i < outlines.size(); ++i) {
      painter.setBrush(drawn[i].fill);
      painter.drawPolygon(outlines[i]);
    }
  });

  std::printf(
      "competition_bench: %d hexes, bytes to first frame %.1f ms, yardstick %.1f ms, "
      "ratio %.2f (aim at most 2)\n",
      int(drawn.size()), subject, yardstick, subject / yardstick);
  return 0;
}
