#pragma once
// The world explorer's one contact with the H3 grid (game_logic/h3/, our own): a position to the
// text of its resolution-10 cell, a cell's centre and outline for the map, and a speed to a travel
// mode. A cell's text is the identity of the cell everywhere (records, server JSON, sets, map
// keys): 15 lower-case hexadecimal digits beginning "8a", without a prefix.
//
// Nothing is caught here: a text that is not hexadecimal throws H3FormatError, and a grid failure
// (an index that names no cell, a coordinate that is not finite) throws H3Error with the grid's
// numbered code; callers decide what to do with them.

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

struct GeoPoint {
  double lat = 0;
  double lng = 0;
  bool operator==(const GeoPoint&) const = default;
};

class H3FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class H3Error : public std::runtime_error {
 public:
  explicit H3Error(int code);
  int code() const { return _code; }

 private:
  int _code;
};

class WorldExplorerLogic {
 public:
  static constexpr int kResolution = 10;

  // The cell holding the point. The longitude wraps into [-180, 180) (190 is -170, 180 is -180);
  // the latitude is held to [-90, 90], so a pole stays that pole.
  static QString geoToH3(double lat, double lng);
  // The grid's own text (lower-case hexadecimal without leading zeros) of a cell of the
  // explorer's resolution that `text` names in any case, or none when it names no such cell.
  static std::optional<QString> cellText(const QString& text);
  // Whether the text is such a cell's own text: what a stored or sent cell must be.
  static bool isCell(const QString& text);
  static GeoPoint h3Center(const QString& cell);
  // The outline in the grid's order, open (the first vertex is not repeated): 6 vertices, 5 for a
  // pentagon.
  static QList<GeoPoint> h3Boundary(const QString& cell);
  // "walk" below 2.8 m/s (and for a negative speed), "run" below 8.3 m/s, else "vehicle" (NaN
  // too).
  static QString speedToTravelMode(double metresPerSecond);
};
