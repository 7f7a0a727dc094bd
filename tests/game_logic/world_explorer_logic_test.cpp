// The explorer's cell adapter: the cell texts, the wrapped longitude and the held latitude, centres
// that give their cells back, the refused texts and coordinates, and the travel modes.

#include "game_logic/world_explorer_logic.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

int h3ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const H3Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(WorldExplorerLogic, CellTextsAreFifteenLowerCaseDigitsThatTheirCentresGiveBack) {
  const QRegularExpression form(QStringLiteral("^8a[0-9a-f]{13}$"));
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 2000; ++n) {
    const double lat = std::asin(2 * unit(random) - 1) * 180 / M_PI;
    const double lng = 360 * unit(random) - 180;
    const QString cell = WorldExplorerLogic::geoToH3(lat, lng);
    ASSERT_TRUE(form.match(cell).hasMatch()) << cell.toStdString();
    EXPECT_EQ(WorldExplorerLogic::geoToH3(lat, lng), cell);
    const GeoPoint centre = WorldExplorerLogic::h3Center(cell);
    EXPECT_EQ(WorldExplorerLogic::geoToH3(centre.lat, centre.lng), cell);
    EXPECT_EQ(WorldExplorerLogic::h3Boundary(cell).size(), 6) << cell.toStdString();
  }
  // One of the twelve pentagons.
  EXPECT_EQ(WorldExplorerLogic::h3Boundary(QStringLiteral("8a0800000007fff")).size(), 5);
}

TEST(WorldExplorerLogic, LongitudesWrapAndLatitudesAreHeld) {
  struct Case {
    double lat, lng;
    const char* sameAs;  // the cell of this point's text
    double sameLat, sameLng;
  };
  EXPECT_EQ(WorldExplorerLogic::geoToH3(50, 180), u"8a225d30b167fff");
  EXPECT_EQ(WorldExplorerLogic::geoToH3(50, -180), u"8a225d30b167fff");
  // The north pole stays the north pole (wrapping the latitude by 180 degrees made it the south
  // pole, "8af29380e0d7fff").
  EXPECT_EQ(WorldExplorerLogic::geoToH3(90, 14), u"8a0326233ab7fff");
  const Case cases[] = {
      {50, 190, "the cell of -170", 50, -170}, {50, -190, "the cell of 170", 50, 170},
      {50, 540, "the cell of -180", 50, -180}, {91, 14, "the north pole", 90, 14},
      {1000, 14, "the north pole", 90, 14},    {-91, 14, "the south pole", -90, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorldExplorerLogic::geoToH3(c.lat, c.lng),
              WorldExplorerLogic::geoToH3(c.sameLat, c.sameLng))
        << "(" << c.lat << ", " << c.lng << ") is " << c.sameAs;
  }
  EXPECT_NE(WorldExplorerLogic::geoToH3(90, 14), WorldExplorerLogic::geoToH3(-90, 14));
}

TEST(WorldExplorerLogic, BadTextsAndCoordinatesThrow) {
  for (const char* text : {"zz", "", "0x8a1e35b6e6dffff", "8a1e35b6e6dfff g", "-8a1e35b6e6dffff"}) {
    EXPECT_THROW(WorldExplorerLogic::h3Center(QString::fromLatin1(text)), H3FormatError) << text;
    EXPECT_THROW(WorldExplorerLogic::h3Boundary(QString::fromLatin1(text)), H3FormatError) << text;
  }
  // Hexadecimal, but no cell: a base cell that does not exist, or more than 64 bits.
  for (const char* text : {"ffffffffffffffff", "108a1e35b6e6dffff"}) {
    const QString cell = QString::fromLatin1(text);
    EXPECT_EQ(h3ErrorOf([&] { WorldExplorerLogic::h3Center(cell); }), 5) << text;
    EXPECT_EQ(h3ErrorOf([&] { WorldExplorerLogic::h3Boundary(cell); }), 5) << text;
  }
  // Leading zeros and capitals are the same number.
  EXPECT_EQ(WorldExplorerLogic::h3Center(QStringLiteral("008A1E35B6E6DFFFF")),
            WorldExplorerLogic::h3Center(QStringLiteral("8a1e35b6e6dffff")));
  for (const auto& [lat, lng] :
       {std::pair{kNaN, 14.0}, {50.0, kNaN}, {kInfinity, 14.0}, {50.0, -kInfinity}}) {
    EXPECT_EQ(h3ErrorOf([&] { WorldExplorerLogic::geoToH3(lat, lng); }), 3) << lat << " " << lng;
  }
}

TEST(WorldExplorerLogic, OnlyTheExplorersCellsAreCellsAndTheirOwnTextIsTheGrids) {
  const struct {
    const char* text;
    const char* own;  // none: no cell of the explorer's resolution
  } cases[] = {
      {"8a1e35b6e6dffff", "8a1e35b6e6dffff"},
      {"8A1E35B6E6DFFFF", "8a1e35b6e6dffff"},
      {"008a1e35b6e6dffff", "8a1e35b6e6dffff"},
      {"8a0800000007fff", "8a0800000007fff"},  // a pentagon
      {"891e35b6e6fffff", nullptr},            // its parent, of resolution 9
      {"8a1e35b6e6dfff", nullptr},             // a digit short
      {"8a1e35b6e6dfffz", nullptr},
      {"ffffffffffffffff", nullptr},
      {"", nullptr},
      {"+02:00", nullptr},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    const std::optional<QString> own = WorldExplorerLogic::cellText(text);
    EXPECT_EQ(own, c.own ? std::optional(QString::fromLatin1(c.own)) : std::nullopt) << c.text;
    EXPECT_EQ(WorldExplorerLogic::isCell(text), c.own && text == QLatin1String(c.own)) << c.text;
  }
}

TEST(WorldExplorerLogic, SpeedsGiveTheirTravelModes) {
  const std::pair<double, const char*> cases[] = {
      {-1, "walk"},  {0, "walk"},      {2.79, "walk"},  {2.8, "run"},
      {8.29, "run"}, {8.3, "vehicle"}, {50, "vehicle"}, {kNaN, "vehicle"},
  };
  for (const auto& [speed, mode] : cases) {
    EXPECT_EQ(WorldExplorerLogic::speedToTravelMode(speed), QLatin1String(mode)) << speed;
  }
}
