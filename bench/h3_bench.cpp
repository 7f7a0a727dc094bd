// The explorer's cell adapter on our own H3 grid beside h3-js under node, on the same 100,000
// seeded points over Czechia: a point to its resolution-10 cell text, and a cell to its outline.
// Each side times its own loop only; the figures are ns per point (per cell for the outlines) and
// the ratio of ours to h3-js's, measured in the same run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <random>
#include <vector>

#include "game_logic/world_explorer_logic.h"

namespace {

constexpr int kPoints = 100000;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    std::fprintf(stderr, "h3_bench: node is not installed (scripts/install-deps)\n");
    return 1;
  }
  std::mt19937_64 random(20240701);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<GeoPoint> points(kPoints);
  QByteArray request = "[";
  char number[64];
  for (int n = 0; n < kPoints; ++n) {
    points[n] = {48.55 + 2.51 * unit(random), 12.09 + 6.77 * unit(random)};
    std::snprintf(number, sizeof number, "%s[%.17g,%.17g]", n ? "," : "", points[n].lat,
                  points[n].lng);
    request += number;
  }
  request += ']';

  QProcess peer;
  peer.setWorkingDirectory(QStringLiteral(ORVIK_PEERS_DIR));
  peer.start(node, {QStringLiteral("h3_bench.mjs")});
  peer.write(request);
  peer.closeWriteChannel();
  if (!peer.waitForFinished(120000) || peer.exitCode() != 0) {
    std::fprintf(stderr, "h3_bench: the peer failed (is h3-js installed in tests/peers?): %s\n",
                 peer.readAllStandardError().constData());
    return 1;
  }
  const QJsonObject theirs = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();

  std::vector<QString> cells(kPoints);
  for (int n = 0; n < 20000; ++n) WorldExplorerLogic::geoToH3(points[n].lat, points[n].lng);
  QElapsedTimer clock;
  clock.start();
  for (int n = 0; n < kPoints; ++n)
    cells[n] = WorldExplorerLogic::geoToH3(points[n].lat, points[n].lng);
  const double cellNs = double(clock.nsecsElapsed()) / kPoints;
  qsizetype vertices = 0;
  clock.restart();
  for (int n = 0; n < kPoints; ++n) vertices += WorldExplorerLogic::h3Boundary(cells[n]).size();
  const double boundaryNs = double(clock.nsecsElapsed()) / kPoints;

  const double theirCellNs = theirs.value(QStringLiteral("cellNs")).toDouble();
  const double theirBoundaryNs = theirs.value(QStringLiteral("boundaryNs")).toDouble();
  std::printf("%d points over Czechia at resolution 10 (%lld vertices drawn, h3-js %d)\n", kPoints,
              static_cast<long long>(vertices), theirs.value(QStringLiteral("vertices")).toInt());
  std::printf("%-22s %12s %12s %14s\n", "", "ours ns", "h3-js ns", "h3-js/ours");
  std::printf("%-22s %12.1f %12.1f %14.2f\n", "point to cell text", cellNs, theirCellNs,
              theirCellNs / cellNs);
  std::printf("%-22s %12.1f %12.1f %14.2f\n", "cell to outline", boundaryNs, theirBoundaryNs,
              theirBoundaryNs / boundaryNs);
  return 0;
}
