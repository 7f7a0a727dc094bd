// Our own H3 grid against h3-js (tests/peers): seeded points over the globe, over Czechia and
// within 1e-7 degrees of the pentagons and the icosahedron's edges give the same cells at
// resolutions 0, 10 and 15, and at 10 the same centres and outlines; bad indexes are refused alike.
// The committed tables are what the generator makes of h3-js today.

#include "game_logic/h3/h3_index.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "game_logic/world_explorer_logic.h"

namespace {

// The path starts from this source file, so the test finds tests/peers whatever directory it is
// run from: two levels up from tests/game_logic/h3 is tests.
QString h3PeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// One run of node on a peer script of tests/peers; its output, or none (and a failure).
std::optional<QByteArray> runH3Peer(const QString& script, const QByteArray& input) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  // A missing tool is a failure and not a skip. ADD_FAILURE is used because the ASSERT macros need
  // a void function; the caller stops the test by asserting on the empty optional.
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(h3PeersDir() + QStringLiteral("/node_modules/h3-js/package.json"))) {
    ADD_FAILURE() << "h3-js is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  process.setWorkingDirectory(h3PeersDir());
  process.start(node, {script});
  process.write(input);
  // Closing the channel gives node the end of its input once the written bytes are out; a script
  // that reads to the end would otherwise wait for more.
  process.closeWriteChannel();
  // The wait also sends the pending input and collects the output. It ends after four minutes, and
  // it returns false as well when node could not start.
  if (!process.waitForFinished(240000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

// A refusal becomes text too, so it differs from the peer's cell and its code shows in the failure
// message.
std::string cellText(double lat, double lng, int resolution) {
  h3::Index cell = 0;
  const h3::Error error =
      h3::latLngToCell({h3::degreesToRadians(lat), h3::degreesToRadians(lng)}, resolution, &cell);
  return error == h3::kSuccess ? h3::toText(cell) : "error " + std::to_string(error);
}

// Builds a resolution 0 index: mode 1 at bit 59, resolution bits left at 0, the base cell at bit
// 45, and the 15 three-bit digits below it all 7, which marks them unused. Base cell 0 gives
// 8001fffffffffff.
h3::Index res0Cell(int baseCell) {
  return (h3::Index(1) << 59) | (h3::Index(baseCell) << 45) | ((h3::Index(1) << 45) - 1);
}

// The icosahedron's vertices: the pentagon base cells' centres, in degrees.
std::vector<GeoPoint> pentagonCentres() {
  std::vector<GeoPoint> centres;
  for (int n = 0; n < 122; ++n) {
    if (!h3::isPentagon(res0Cell(n))) continue;
    h3::LatLng centre;
    EXPECT_EQ(h3::cellToLatLng(res0Cell(n), &centre), h3::kSuccess);
    centres.push_back({h3::radiansToDegrees(centre.lat), h3::radiansToDegrees(centre.lng)});
  }
  return centres;
}

struct Vec {
  double x, y, z;
};
// Gives a unit vector, so the dot product of two of them is the cosine of the angle between the
// points.
Vec toVec(const GeoPoint& p) {
  const double lat = h3::degreesToRadians(p.lat);
  const double lng = h3::degreesToRadians(p.lng);
  return {std::cos(lat) * std::cos(lng), std::cos(lat) * std::sin(lng), std::sin(lat)};
}
// Takes a vector of any length but zero. The height must be divided by the length before asin;
// atan2 needs no scaling, as the length cancels out.
GeoPoint toPoint(const Vec& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {h3::radiansToDegrees(std::asin(v.z / length)),
          h3::radiansToDegrees(std::atan2(v.y, v.x))};
}

// The points of the comparison: the globe evenly, Czechia, and the grid's hardest places.
std::vector<GeoPoint> comparedPoints() {
  // The fixed seed makes every run with the same standard library draw the same points. The order
  // of the draws matters: a new draw put before others moves all the points after it.
  std::mt19937_64 random(20240701);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<GeoPoint> points;
  for (int n = 0; n < 100000; ++n) {
    // The area of a sphere grows with the sine of the latitude, so the sine is drawn evenly;
    // drawing the latitude itself would crowd the poles. A draw of 0.75 gives a sine of 0.5, which
    // is 30 degrees.
    points.push_back(
        {h3::radiansToDegrees(std::asin(2 * unit(random) - 1)), 360 * unit(random) - 180});
  }
  for (int n = 0; n < 20000; ++n) {
    // Latitudes 48.55 to 51.06, longitudes 12.09 to 18.86.
    points.push_back({48.55 + 2.51 * unit(random), 12.09 + 6.77 * unit(random)});
  }
  // Moves each coordinate by up to 1e-7 degrees either way, about a centimetre of latitude, so
  // that points fall on both sides of a boundary where rounding could choose the wrong cell.
  const auto near = [&](const GeoPoint& p) {
    return GeoPoint{p.lat + (2 * unit(random) - 1) * 1e-7, p.lng + (2 * unit(random) - 1) * 1e-7};
  };
  const std::vector<GeoPoint> vertices = pentagonCentres();
  EXPECT_EQ(vertices.size(), 12u);
  for (const GeoPoint& vertex : vertices) {
    points.push_back(vertex);
    for (int n = 0; n < 200; ++n) points.push_back(near(vertex));
  }
  // Adjacent vertices are the nearest ones, about 63.4 degrees apart.
  int edges = 0;
  for (size_t a = 0; a < vertices.size(); ++a) {
    // Starting at a + 1 takes each of the 66 pairs once, so an edge is not counted from both ends.
    for (size_t b = a + 1; b < vertices.size(); ++b) {
      const Vec va = toVec(vertices[a]);
      const Vec vb = toVec(vertices[b]);
      const double cosine = va.x * vb.x + va.y * vb.y + va.z * vb.z;
      // The constant is the angle between neighbouring vertices in radians, atan(2). The next
      // distance between vertices is about 116.6 degrees, so the tolerance cannot let in a wrong
      // pair.
      if (std::fabs(std::acos(cosine) - 1.1071487177940904) > 1e-6) continue;
      ++edges;
      for (int n = 0; n < 100; ++n) {
        const double t = unit(random);
        // The weighted sum lies on the straight chord between the vertices, inside the sphere;
        // toPoint brings it out to the great circle that is the edge.
        const GeoPoint on = toPoint(
            {va.x * (1 - t) + vb.x * t, va.y * (1 - t) + vb.y * t, va.z * (1 - t) + vb.z * t});
        points.push_back(near(on));
      }
    }
  }
  EXPECT_EQ(edges, 30);
  return points;
}

// Bad indexes of every kind, made from a good cell and a pentagon by setting bits.
std::vector<h3::Index> badIndexes() {
  const h3::Index good = 0x8a1e35b6e6dffffULL;
  const h3::Index pentagon = 0x8a1c00000007fffULL;
  // Clears the field and then writes the value. The value is not masked, so it must fit in the
  // given number of bits or it spills into the field above.
  const auto withBits = [](h3::Index h, int offset, int bits, h3::Index value) {
    const h3::Index mask = ((h3::Index(1) << bits) - 1) << offset;
    return (h & ~mask) | (value << offset);
  };
  // Digit 1 is the highest at bit 42 and digit 15 the lowest at bit 0. Both base indexes have
  // resolution 10, so digits 11 to 15 are the unused ones.
  const auto digitAt = [](int r) { return (15 - r) * 3; };
  // Valid indexes stand among the bad ones, so a check that refuses everything fails too. On a
  // pentagon the first digit that is not 0 may not be 1, whether it comes at resolution 1 or,
  // after zeros, at 4.
  return {
      good,
      pentagon,
      good | (h3::Index(1) << 63),           // the high bit
      good | (h3::Index(1) << 56),           // reserved bits
      good | (h3::Index(1) << 58),           //
      withBits(good, 59, 4, 2),              // another mode
      withBits(good, 59, 4, 0),              //
      withBits(good, digitAt(11), 3, 0),     // an unused digit other than 7
      withBits(good, digitAt(15), 3, 6),     //
      withBits(good, digitAt(3), 3, 7),      // a used digit 7
      withBits(good, 45, 7, 122),            // base cells beyond 121
      withBits(good, 45, 7, 127),            //
      withBits(pentagon, digitAt(1), 3, 1),  // a pentagon's deleted subsequence
      withBits(withBits(pentagon, digitAt(1), 3, 0), digitAt(4), 3, 1),  //
      withBits(pentagon, digitAt(1), 3, 5),  // a pentagon's child, valid
      0xffffffffffffffffULL,
  };
}

QStringList fields(const QByteArray& line) {
  return QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

TEST(H3Grid, CellsCentresAndOutlinesAgreeWithH3js) {
  const std::vector<GeoPoint> points = comparedPoints();
  const std::vector<h3::Index> bad = badIndexes();
  QByteArray request = "{\"points\":[";
  char number[64];
  for (size_t n = 0; n < points.size(); ++n) {
    // Seventeen significant digits bring a double back exactly, so both sides work on the same
    // point. The longest entry, two numbers of 24 characters with their punctuation, fits in the
    // buffer.
    std::snprintf(number, sizeof number, "%s[%.17g,%.17g]", n ? "," : "", points[n].lat,
                  points[n].lng);
    request += number;
  }
  request += "],\"indexes\":[";
  for (size_t n = 0; n < bad.size(); ++n) {
    // Indexes travel as text because a JavaScript number holds only 53 bits exactly.
    request += (n ? ",\"" : "\"") + QByteArray::fromStdString(h3::toText(bad[n])) + '"';
  }
  request += "]}";
  const auto answer = runH3Peer(QStringLiteral("h3_cells.mjs"), request);
  ASSERT_TRUE(answer);
  // Without the trim, a newline at the end would give one empty line more and break the count
  // below.
  const QList<QByteArray> lines = answer->trimmed().split('\n');
  ASSERT_EQ(lines.size(), qsizetype(points.size() + bad.size()));

  int cellsDiffering = 0;
  int shapesDiffering = 0;
  int pentagons = 0;
  for (size_t n = 0; n < points.size(); ++n) {
    const GeoPoint& p = points[n];
    const QStringList want = fields(lines[qsizetype(n)]);
    // A point's line holds the cells at resolutions 0, 10 and 15, the centre's latitude and
    // longitude, the number of vertices, then a pair for each vertex. Eight fields cover all that
    // is read before the count is checked.
    ASSERT_GE(want.size(), 8) << lines[qsizetype(n)].toStdString();
    const std::string got[3] = {cellText(p.lat, p.lng, 0), cellText(p.lat, p.lng, 10),
                                cellText(p.lat, p.lng, 15)};
    bool same = true;
    for (int r = 0; r < 3; ++r) same = same && got[r] == want[r].toStdString();
    // Every difference is counted but only the first five are printed, so a broken grid does not
    // flood the log with over 100000 messages.
    if (!same && ++cellsDiffering <= 5) {
      ADD_FAILURE() << "(" << p.lat << ", " << p.lng << "): " << got[0] << " " << got[1] << " "
                    << got[2] << ", h3-js " << want.mid(0, 3).join(u' ').toStdString();
    }
    // Another cell has another shape, so comparing the outlines would only report the same fault
    // twice.
    if (!same) continue;
    // Resolution 10 through the explorer's adapter, as the map draws it.
    const QString cell = want[1];
    EXPECT_EQ(WorldExplorerLogic::geoToH3(p.lat, p.lng), cell);
    const GeoPoint centre = WorldExplorerLogic::h3Center(cell);
    const QList<GeoPoint> outline = WorldExplorerLogic::h3Boundary(cell);
    const int count = want[5].toInt();
    // The sizes are checked before the loop reads any vertex, so neither list is read past its
    // end: 16 fields for five vertices, 18 for six. The tolerance of 1e-9 degrees is about a tenth
    // of a millimetre.
    bool shapeSame = std::fabs(centre.lat - want[3].toDouble()) <= 1e-9 &&
                     std::fabs(centre.lng - want[4].toDouble()) <= 1e-9 &&
                     outline.size() == count && want.size() == 6 + 2 * count;
    for (int v = 0; shapeSame && v < count; ++v) {
      shapeSame = std::fabs(outline[v].lat - want[6 + 2 * v].toDouble()) <= 1e-9 &&
                  std::fabs(outline[v].lng - want[7 + 2 * v].toDouble()) <= 1e-9;
    }
    if (count == 5) ++pentagons;
    if (!shapeSame && ++shapesDiffering <= 5) {
      ADD_FAILURE() << cell.toStdString() << ": centre " << centre.lat << " " << centre.lng << ", "
                    << outline.size() << " vertices; h3-js " << lines[qsizetype(n)].toStdString();
    }
  }
  EXPECT_EQ(cellsDiffering, 0) << "of " << points.size() << " points";
  EXPECT_EQ(shapesDiffering, 0);
  EXPECT_GT(pentagons, 0) << "the points near the vertices reach the pentagons themselves";

  for (size_t n = 0; n < bad.size(); ++n) {
    const QStringList want = fields(lines[qsizetype(points.size() + n)]);
    ASSERT_EQ(want.size(), 2);
    h3::LatLng centre;
    const std::string index = h3::toText(bad[n]);
    // Validity and the error code are compared separately, so the test does not assume that every
    // invalid index is also refused by the conversions. One code is expected of both centre and
    // outline.
    EXPECT_EQ(h3::isValidCell(bad[n]), want[0] == u"1") << index;
    EXPECT_EQ(int(h3::cellToLatLng(bad[n], &centre)), want[1].toInt()) << index;
    h3::CellBoundary boundary;
    EXPECT_EQ(int(h3::cellToBoundary(bad[n], &boundary)), want[1].toInt()) << index;
  }
}

TEST(H3Grid, ResolutionsAndCoordinatesOutsideTheDomainAreRefused) {
  h3::Index cell = 0;
  EXPECT_EQ(h3::latLngToCell({0.5, 0.5}, -1, &cell), h3::kResDomain);
  EXPECT_EQ(h3::latLngToCell({0.5, 0.5}, 16, &cell), h3::kResDomain);
  EXPECT_EQ(h3::latLngToCell({NAN, 0.5}, 10, &cell), h3::kLatLngDomain);
  EXPECT_EQ(h3::latLngToCell({0.5, INFINITY}, 10, &cell), h3::kLatLngDomain);
  // The four refused calls above share this variable, so a write by any of them would show here.
  EXPECT_EQ(cell, 0u) << "nothing is written on a failure";
  for (int r = 0; r <= h3::kMaxResolution; ++r) {
    ASSERT_EQ(h3::latLngToCell({0.87, 0.25}, r, &cell), h3::kSuccess);
    EXPECT_EQ(h3::resolutionOf(cell), r);
    EXPECT_TRUE(h3::isValidCell(cell)) << h3::toText(cell);
  }
}

TEST(H3Grid, TextsAreHexadecimalWithoutPrefix) {
  EXPECT_EQ(h3::toText(0x8a1e35b6e6dffffULL), "8a1e35b6e6dffff");
  EXPECT_EQ(h3::toText(0), "0");
  // Capitals are read as well, although toText writes small letters and leaves out leading zeros.
  EXPECT_EQ(h3::fromText("8A1E35B6E6DFFFF"), 0x8a1e35b6e6dffffULL);
  // Reading does not check for a valid cell: every 64-bit number is accepted. The last text below
  // is 2 to the power 64, one more than fits.
  EXPECT_EQ(h3::fromText("ffffffffffffffff"), 0xffffffffffffffffULL);
  for (const char* text :
       {"", "zz", "0x8a1e35b6e6dffff", "8a1e35b6e6dffff ", "10000000000000000"}) {
    EXPECT_EQ(h3::fromText(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(H3Grid, CommittedTablesAreTheGeneratorsOutput) {
  const auto generated = runH3Peer(QStringLiteral("h3_tables.mjs"), QByteArray());
  ASSERT_TRUE(generated);
  QFile committed(
      QFileInfo(QStringLiteral(__FILE__))
          .dir()
          .absoluteFilePath(QStringLiteral("../../../src/game_logic/h3/h3_tables.inc")));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
  // The file is opened without text mode, so the comparison is byte for byte and a changed line
  // ending fails it too.
  EXPECT_EQ(committed.readAll(), *generated)
      << "run: cd tests/peers && node h3_tables.mjs > ../../src/game_logic/h3/h3_tables.inc";
}
