/*
 * Converts between degrees and texts on one side and the H3 grid's radians and numeric indexes on
 * the other. Cell texts pass through one strict parser before they reach the grid, and the grid's
 * error codes become exceptions. Only the cell text check turns those exceptions into an empty
 * result.
 */
#include "game_logic/world_explorer_logic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game_logic/h3/h3_index.h"

namespace {

// The floored remainder: in [0, divisor) for a positive divisor, whatever the sign of `value`.
double flooredMod(double value, double divisor) {
  // For example -10 with divisor 360: the floor is -1, so the result is 350, where std::fmod would
  // give -10.
  return value - divisor * std::floor(value / divisor);
}

void check(h3::Error error) {
  if (error != h3::kSuccess) throw H3Error(error);
}

// A hexadecimal text of any length; one beyond 64 bits names no cell.
h3::Index parsedCell(const QString& text) {
  if (text.isEmpty()) throw H3FormatError("An H3 index is a hexadecimal text; it is empty.");
  for (const QChar c : text) {
    // std::isxdigit is defined only for unsigned char values and EOF, so any character beyond
    // ASCII is replaced by 0, which is no hexadecimal digit.
    if (!std::isxdigit(c.unicode() < 128 ? static_cast<unsigned char>(c.unicode()) : 0)) {
      throw H3FormatError("An H3 index is a hexadecimal text: \"" + text.left(40).toStdString() +
                          "\".");
    }
  }
  // Leading zeros do not change the value. The last character is kept, so "000" becomes "0" rather
  // than an empty text.
  qsizetype first = 0;
  while (first < text.size() - 1 && text[first] == u'0') ++first;
  const std::string digits = text.mid(first).toStdString();
  const auto value = h3::fromText(digits);
  // The text is hexadecimal but gives no index, hence the grid's error and not the format one.
  if (!value) throw H3Error(h3::kCellInvalid);
  return *value;
}

GeoPoint toDegrees(const h3::LatLng& point) {
  return {h3::radiansToDegrees(point.lat), h3::radiansToDegrees(point.lng)};
}

}  // namespace

H3Error::H3Error(int code)
    : std::runtime_error("H3 error " + std::to_string(code) + "."), _code(code) {}

QString WorldExplorerLogic::geoToH3(double lat, double lng) {
  // Checked first because neither wrapping nor clamping would turn a NaN into a usable coordinate.
  if (!std::isfinite(lat) || !std::isfinite(lng)) throw H3Error(h3::kLatLngDomain);
  // Shifting by 180 lets the remainder work from 0: -190 becomes -10, then 350, then 170.
  const double wrappedLng = flooredMod(lng + 180.0, 360.0) - 180.0;
  // Held, not wrapped: wrapping by 180 degrees would take the north pole to the south one.
  const double heldLat = std::clamp(lat, -90.0, 90.0);
  h3::Index cell = 0;
  check(h3::latLngToCell({h3::degreesToRadians(heldLat), h3::degreesToRadians(wrappedLng)},
                         kResolution, &cell));
  const std::string text = h3::toText(cell);
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::optional<QString> WorldExplorerLogic::cellText(const QString& text) {
  h3::Index cell = 0;
  try {
    // Both a malformed text and an index failure mean "no such cell" here, so either exception
    // ends as an empty result.
    cell = parsedCell(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!h3::isValidCell(cell) || h3::resolutionOf(cell) != kResolution) return std::nullopt;
  // Written anew from the number, so upper-case or zero-padded spellings of one cell all give the
  // same text.
  const std::string own = h3::toText(cell);
  return QString::fromLatin1(own.data(), qsizetype(own.size()));
}

// An empty optional equals no text, so invalid input gives false. So does an upper-case spelling,
// although cellText() accepts it.
bool WorldExplorerLogic::isCell(const QString& text) { return cellText(text) == text; }

GeoPoint WorldExplorerLogic::h3Center(const QString& cell) {
  h3::LatLng centre;
  // The cell's resolution is not compared with kResolution here; callers that need that check use
  // isCell() or cellText().
  check(h3::cellToLatLng(parsedCell(cell), &centre));
  return toDegrees(centre);
}

QList<GeoPoint> WorldExplorerLogic::h3Boundary(const QString& cell) {
  h3::CellBoundary boundary;
  check(h3::cellToBoundary(parsedCell(cell), &boundary));
  QList<GeoPoint> points;
  points.reserve(boundary.count);
  for (int v = 0; v < boundary.count; ++v) points.append(toDegrees(boundary.vertices[v]));
  return points;
}

QString WorldExplorerLogic::speedToTravelMode(double metresPerSecond) {
  if (metresPerSecond < 0) return QStringLiteral("walk");
  // The bounds are exclusive: exactly 2.8 m/s (about 10 km/h) is already "run", and exactly 8.3
  // (about 30 km/h) is "vehicle".
  if (metresPerSecond < 2.8) return QStringLiteral("walk");
  if (metresPerSecond < 8.3) return QStringLiteral("run");
  // NaN fails every comparison above.
  return QStringLiteral("vehicle");
}
