#pragma once
// Our own H3 hexagonal grid: a point to the cell holding it at resolutions 0 to 15, a cell to its
// centre and its outline, and whether a 64-bit index names a cell. Angles are in radians. Failures
// are H3's numbered error codes, so a caller can report them as the grid's own users know them.
//
// The grid is an icosahedron projected gnomonically face by face, each face a hexagonal lattice
// refined by aperture-7 steps that turn alternately (Class II at even resolutions, Class III at odd
// ones). Geometry decides most of it; the few conventions it cannot (the icosahedron's placement,
// the faces' numbers and axes, the base cells' home faces and turns) come from h3_tables.inc.
//
// Outlines of odd resolutions leave out the extra vertices where a cell's edge crosses a face edge
// (this application draws only resolution 10, whose cells have none).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace h3 {

using Index = std::uint64_t;

// H3's error codes (those this code gives).
enum Error : int {
  kSuccess = 0,
  kLatLngDomain = 3,  // a coordinate is not finite
  kResDomain = 4,     // a resolution outside 0 to 15
  kCellInvalid = 5,   // the index names no cell
};

struct LatLng {
  double lat = 0;
  double lng = 0;
};

// At most 10 vertices in H3; this code gives 6, or 5 for a pentagon.
struct CellBoundary {
  int count = 0;
  LatLng vertices[10];
};

constexpr int kMaxResolution = 15;

double degreesToRadians(double degrees);
double radiansToDegrees(double radians);

Error latLngToCell(const LatLng& point, int resolution, Index* cell);
// Like H3, these two refuse only an index of a base cell that does not exist (kCellInvalid); any
// other index is read as it stands, so check isValidCell first where that matters.
Error cellToLatLng(Index cell, LatLng* centre);
Error cellToBoundary(Index cell, CellBoundary* boundary);
// H3's rule: no high bit, the cell mode, no reserved bit, an existing base cell, digits 0 to 6 up
// to the resolution and 7 after it, and no pentagon with a leading digit 1 (its deleted
// subsequence).
bool isValidCell(Index cell);

int resolutionOf(Index cell);
int baseCellOf(Index cell);
bool isPentagon(Index cell);

// Lower-case hexadecimal without a prefix or leading zeros.
std::string toText(Index cell);
// The hexadecimal digits of a whole text (either case, no prefix, at most 16), or none.
std::optional<Index> fromText(std::string_view text);

}  // namespace h3
