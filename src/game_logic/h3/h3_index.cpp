#include "game_logic/h3/h3_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace h3 {
namespace {

#include "game_logic/h3/h3_tables.inc"

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kEpsilon = 1e-16;
constexpr double kSqrt7 = 2.6457513110645905905016157536392604257102;
constexpr double kInvSqrt7 = 0.3779644730092272272145165362341800608157;
constexpr double kSin60 = 0.8660254037844386467637231707529361834714;
constexpr double kOneThird = 1.0 / 3.0;
// The angle between a Class II lattice and the Class III one an aperture-7 step makes of it,
// asin(sqrt(3/28)).
constexpr double kAp7Rotation = 0.333473172251832115336090755351601070065900389;
// The gnomonic length of a resolution-0 lattice unit.
constexpr double kRes0UnitGnomonic = 0.38196601125010500003;

constexpr int kFaces = 20;
constexpr int kBaseCells = 122;

// The digits: the centre and the six unit steps of the lattice.
enum Digit : int { kCenter = 0, kK = 1, kJ = 2, kJK = 3, kI = 4, kIK = 5, kIJ = 6, kInvalid = 7 };
// The digits turned by 60 degrees; an invalid digit stays what it is.
constexpr int kDigitCcw[8] = {0, 5, 3, 1, 6, 4, 2, 7};
constexpr int kDigitCw[8] = {0, 3, 6, 2, 5, 1, 4, 7};

struct Ijk {
  int i = 0;
  int j = 0;
  int k = 0;
  bool operator==(const Ijk&) const = default;
};
// The step of each digit; an invalid digit (7) steps nowhere, as a centre.
constexpr Ijk kUnit[8] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                          {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};

struct FaceIjk {
  int face = 0;
  Ijk coord;
};

struct Vec2 {
  double x = 0;
  double y = 0;
};
struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// --- the lattice --------------------------------------------------------------------------------

Ijk normalized(Ijk c) {
  if (c.i < 0) {
    c.j -= c.i;
    c.k -= c.i;
    c.i = 0;
  }
  if (c.j < 0) {
    c.i -= c.j;
    c.k -= c.j;
    c.j = 0;
  }
  if (c.k < 0) {
    c.i -= c.k;
    c.j -= c.k;
    c.k = 0;
  }
  const int least = std::min({c.i, c.j, c.k});
  return {c.i - least, c.j - least, c.k - least};
}

Ijk add(Ijk a, Ijk b) { return {a.i + b.i, a.j + b.j, a.k + b.k}; }
Ijk sub(Ijk a, Ijk b) { return {a.i - b.i, a.j - b.j, a.k - b.k}; }
Ijk scaled(Ijk a, int factor) { return {a.i * factor, a.j * factor, a.k * factor}; }

// a.i * iv + a.j * jv + a.k * kv, normalized: every change of lattice below is one of these.
Ijk combine(Ijk a, Ijk iv, Ijk jv, Ijk kv) {
  return normalized(add(add(scaled(iv, a.i), scaled(jv, a.j)), scaled(kv, a.k)));
}

Ijk rotatedCcw(Ijk a) { return combine(a, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}); }
Ijk rotatedCw(Ijk a) { return combine(a, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}); }

// One resolution finer: the centre of the same cell in the aperture-7 lattice turned
// counter-clockwise (towards a Class III resolution) or clockwise (towards Class II).
Ijk downAp7(Ijk a) { return combine(a, {3, 0, 1}, {1, 3, 0}, {0, 1, 3}); }
Ijk downAp7r(Ijk a) { return combine(a, {3, 1, 0}, {0, 3, 1}, {1, 0, 3}); }
// The aperture-3 substrate whose points are the cells' vertices.
Ijk downAp3(Ijk a) { return combine(a, {2, 0, 1}, {1, 2, 0}, {0, 1, 2}); }
Ijk downAp3r(Ijk a) { return combine(a, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}); }

// n / 7 rounded half away from zero, in integers (an odd multiple of a half never arises).
int roundedSevenths(int n) { return n >= 0 ? (2 * n + 7) / 14 : -((7 - 2 * n) / 14); }

// One resolution coarser: the parent holding the cell.
Ijk upAp7(Ijk a) {
  const int i = a.i - a.k;
  const int j = a.j - a.k;
  return normalized({roundedSevenths(3 * i - j), roundedSevenths(i + 2 * j), 0});
}
Ijk upAp7r(Ijk a) {
  const int i = a.i - a.k;
  const int j = a.j - a.k;
  return normalized({roundedSevenths(2 * i + j), roundedSevenths(3 * j - i), 0});
}

// A unit step's components are its digit's bits (i, j, k from high to low).
int digitOf(Ijk unit) {
  if (unit.i > 1 || unit.j > 1 || unit.k > 1) return kInvalid;
  return (unit.i << 2) | (unit.j << 1) | unit.k;
}

Vec2 toHex2d(Ijk a) {
  const int i = a.i - a.k;
  const int j = a.j - a.k;
  return {i - 0.5 * j, j * kSin60};
}

// The lattice point whose hexagon holds the plane point.
Ijk fromHex2d(Vec2 v) {
  const double a1 = std::fabs(v.x);
  const double a2 = std::fabs(v.y);
  const double x2 = a2 / kSin60;
  const double x1 = a1 + x2 / 2.0;
  const int m1 = static_cast<int>(x1);
  const int m2 = static_cast<int>(x2);
  const double r1 = x1 - m1;
  const double r2 = x2 - m2;
  int i = 0;
  int j = 0;
  if (r1 < 0.5) {
    if (r1 < 1.0 / 3.0) {
      i = m1;
      j = r2 < (1.0 + r1) / 2.0 ? m2 : m2 + 1;
    } else {
      j = r2 < 1.0 - r1 ? m2 : m2 + 1;
      i = (1.0 - r1 <= r2 && r2 < 2.0 * r1) ? m1 + 1 : m1;
    }
  } else if (r1 < 2.0 / 3.0) {
    j = r2 < 1.0 - r1 ? m2 : m2 + 1;
    i = (2.0 * r1 - 1.0 < r2 && r2 < 1.0 - r1) ? m1 : m1 + 1;
  } else {
    i = m1 + 1;
    j = r2 < r1 / 2.0 ? m2 : m2 + 1;
  }
  // Fold back into the half planes the absolute values left.
  if (v.x < 0.0) {
    if (j % 2 == 0) {
      i -= 2 * (i - j / 2);
    } else {
      i -= 2 * (i - (j + 1) / 2) + 1;
    }
  }
  if (v.y < 0.0) {
    i -= (2 * j + 1) / 2;
    j = -j;
  }
  return normalized({i, j, 0});
}

bool isClassIII(int resolution) { return resolution % 2 == 1; }

// --- the sphere ---------------------------------------------------------------------------------

double positiveAngle(double a) {
  const double t = a < 0.0 ? a + kTwoPi : a;
  return t >= kTwoPi ? t - kTwoPi : t;
}

double constrainedLng(double lng) {
  while (lng > kPi) lng -= kTwoPi;
  while (lng < -kPi) lng += kTwoPi;
  return lng;
}

Vec3 toVec3(const LatLng& g) {
  const double r = std::cos(g.lat);
  return {std::cos(g.lng) * r, std::sin(g.lng) * r, std::sin(g.lat)};
}

double squaredDistance(const Vec3& a, const Vec3& b) {
  const double x = a.x - b.x;
  const double y = a.y - b.y;
  const double z = a.z - b.z;
  return x * x + y * y + z * z;
}

double azimuth(const LatLng& from, const LatLng& to) {
  return std::atan2(std::cos(to.lat) * std::sin(to.lng - from.lng),
                    std::cos(from.lat) * std::sin(to.lat) -
                        std::sin(from.lat) * std::cos(to.lat) * std::cos(to.lng - from.lng));
}

LatLng fromVec3(const Vec3& v) {
  return {std::asin(std::clamp(v.z, -1.0, 1.0)), std::atan2(v.y, v.x)};
}

// --- what the tables and geometry give ----------------------------------------------------------

struct BaseCell {
  int homeFace = 0;
  Ijk homeIjk;
  bool pentagon = false;
  int clockwiseFaces[2] = {-1, -1};
};

struct LatticeEntry {
  int baseCell = 0;
  int turns = 0;
};

// How a face's coordinates become its neighbour's across one edge: turned, then moved.
struct Neighbour {
  int face = 0;
  Ijk translate;
  int turns = 0;
};
enum EdgeDirection { kCentral = 0, kEdgeIJ = 1, kEdgeKI = 2, kEdgeJK = 3 };

// A face's centre and the azimuth of its i axis there, with the sines and cosines the projection
// needs on every call (the axis also as turned for Class III).
struct FaceFrame {
  double sinLat, cosLat, sinLng, cosLng;
  double sinAxis, cosAxis;
  double sinAxisIII, cosAxisIII;
};

struct Grid {
  LatLng faceCentre[kFaces];
  Vec3 faceCentreVec[kFaces];
  double faceAxisAz[kFaces];
  FaceFrame frame[kFaces];
  BaseCell baseCells[kBaseCells];
  LatticeEntry lattice[kFaces][3][3][3];
  Neighbour neighbours[kFaces][4];
};

const Grid& grid();

// sqrt(7) to the power of each resolution, and its inverse, multiplied up as the scaling goes.
struct Sqrt7Powers {
  double up[kMaxResolution + 1];
  double down[kMaxResolution + 1];
  constexpr Sqrt7Powers() : up(), down() {
    up[0] = down[0] = 1.0;
    for (int r = 1; r <= kMaxResolution; ++r) {
      up[r] = up[r - 1] * kSqrt7;
      down[r] = down[r - 1] * kInvSqrt7;
    }
  }
};
constexpr Sqrt7Powers kSqrt7Powers;

// The inverse gnomonic projection of a face's plane point at a resolution's scale. The azimuth and
// the angular distance are carried as sines and cosines: the plane point gives them without any
// inverse trigonometry.
LatLng hex2dToGeo(Vec2 v, int face, int resolution, bool substrate, const Grid& g) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length < kEpsilon) return g.faceCentre[face];
  const FaceFrame& f = g.frame[face];
  const double cosTheta = v.x / length;
  const double sinTheta = v.y / length;
  double r = length * kSqrt7Powers.down[resolution];
  if (substrate) {
    r *= kOneThird;
    if (isClassIII(resolution)) r *= kInvSqrt7;
  }
  const double t = r * kRes0UnitGnomonic;  // the tangent of the angular distance
  const double cosDistance = 1.0 / std::sqrt(1.0 + t * t);
  const double sinDistance = t * cosDistance;
  // A substrate is already turned for Class III.
  const bool turned = !substrate && isClassIII(resolution);
  const double sinAxis = turned ? f.sinAxisIII : f.sinAxis;
  const double cosAxis = turned ? f.cosAxisIII : f.cosAxis;
  // The azimuth is the axis's less the plane angle.
  const double cosAz = cosAxis * cosTheta + sinAxis * sinTheta;
  const double sinAz = sinAxis * cosTheta - cosAxis * sinTheta;
  const LatLng& centre = g.faceCentre[face];
  if (std::fabs(sinAz) < kEpsilon) {
    // Due north or south.
    const double distance = std::atan(t);
    const double lat = cosAz > 0 ? centre.lat + distance : centre.lat - distance;
    if (std::fabs(lat - kPi / 2) < kEpsilon) return {kPi / 2, 0.0};
    if (std::fabs(lat + kPi / 2) < kEpsilon) return {-kPi / 2, 0.0};
    return {lat, constrainedLng(centre.lng)};
  }
  const double sinLat =
      std::clamp(f.sinLat * cosDistance + f.cosLat * sinDistance * cosAz, -1.0, 1.0);
  const double lat = std::asin(sinLat);
  if (std::fabs(lat - kPi / 2) < kEpsilon) return {kPi / 2, 0.0};
  if (std::fabs(lat + kPi / 2) < kEpsilon) return {-kPi / 2, 0.0};
  // The longitude's sine and cosine, both multiplied by cos(lat) * cos(centre lat) > 0.
  const double lng =
      centre.lng + std::atan2(sinAz * sinDistance * f.cosLat, cosDistance - f.sinLat * sinLat);
  return {lat, constrainedLng(lng)};
}

// The gnomonic projection of a point onto its nearest face, at a resolution's scale.
Vec2 geoToHex2d(const LatLng& point, int resolution, int* face, const Grid& g) {
  const double sinLat = std::sin(point.lat);
  const double cosLat = std::cos(point.lat);
  const double sinLng = std::sin(point.lng);
  const double cosLng = std::cos(point.lng);
  const Vec3 v{cosLng * cosLat, sinLng * cosLat, sinLat};
  double best = 5.0;
  for (int f = 0; f < kFaces; ++f) {
    const double d = squaredDistance(g.faceCentreVec[f], v);
    if (d < best) {
      best = d;
      *face = f;
    }
  }
  const double cosDistance = 1 - best / 2;
  if (cosDistance >= 1.0) return {0, 0};
  const FaceFrame& f = g.frame[*face];
  // The tangent of the angular distance, from its cosine and (precise near the centre) the
  // squared chord.
  const double tanDistance = std::sqrt(best * (1 - best / 4)) / cosDistance;
  // The azimuth from the face's centre, as a direction.
  const double sinDLng = sinLng * f.cosLng - cosLng * f.sinLng;
  const double cosDLng = cosLng * f.cosLng + sinLng * f.sinLng;
  const double y = cosLat * sinDLng;
  const double x = f.cosLat * sinLat - f.sinLat * cosLat * cosDLng;
  const double length = std::sqrt(x * x + y * y);
  if (length == 0) return {0, 0};
  const double cosAz = x / length;
  const double sinAz = y / length;
  // The plane angle is the axis's azimuth less the point's (less the Class III turn).
  const bool turned = isClassIII(resolution);
  const double sinAxis = turned ? f.sinAxisIII : f.sinAxis;
  const double cosAxis = turned ? f.cosAxisIII : f.cosAxis;
  const double cosTheta = cosAxis * cosAz + sinAxis * sinAz;
  const double sinTheta = sinAxis * cosAz - cosAxis * sinAz;
  const double r = tanDistance / kRes0UnitGnomonic * kSqrt7Powers.up[resolution];
  return {r * cosTheta, r * sinTheta};
}

Grid buildGrid() {
  Grid g;
  Vec3 vertex[12];
  for (int v = 0; v < 12; ++v) vertex[v] = toVec3({kVertexLatLng[v][0], kVertexLatLng[v][1]});
  // Face centres: the mean of their vertices, on the sphere; the i axis points at the i vertex.
  for (int f = 0; f < kFaces; ++f) {
    Vec3 sum;
    for (int a = 0; a < 3; ++a) {
      const Vec3& p = vertex[kFaceAxisVertices[f][a]];
      sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    }
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    g.faceCentre[f] = fromVec3({sum.x / length, sum.y / length, sum.z / length});
    g.faceCentreVec[f] = toVec3(g.faceCentre[f]);
    const int iv = kFaceAxisVertices[f][0];
    g.faceAxisAz[f] =
        positiveAngle(azimuth(g.faceCentre[f], {kVertexLatLng[iv][0], kVertexLatLng[iv][1]}));
    const double axisIII = g.faceAxisAz[f] - kAp7Rotation;
    g.frame[f] = {std::sin(g.faceCentre[f].lat),
                  std::cos(g.faceCentre[f].lat),
                  std::sin(g.faceCentre[f].lng),
                  std::cos(g.faceCentre[f].lng),
                  std::sin(g.faceAxisAz[f]),
                  std::cos(g.faceAxisAz[f]),
                  std::sin(axisIII),
                  std::cos(axisIII)};
  }

  // The base cells: every face's resolution-0 lattice points inside its triangle (the centre,
  // three towards the vertices, the three edge middles shared with a neighbour and the three
  // vertices shared by five faces), numbered by latitude, north first.
  constexpr Ijk kInside[10] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                               {0, 1, 1}, {1, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  struct Found {
    LatLng centre;
    Vec3 vec;
    std::vector<FaceIjk> places;
  };
  std::vector<Found> found;
  for (int f = 0; f < kFaces; ++f) {
    for (const Ijk& c : kInside) {
      const LatLng centre = hex2dToGeo(toHex2d(c), f, 0, false, g);
      const Vec3 vec = toVec3(centre);
      auto same = std::find_if(found.begin(), found.end(), [&](const Found& other) {
        return squaredDistance(other.vec, vec) < 1e-12;
      });
      if (same == found.end()) {
        found.push_back({centre, vec, {{f, c}}});
      } else {
        same->places.push_back({f, c});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.centre.lat > b.centre.lat; });
  int pentagons = 0;
  for (int n = 0; n < kBaseCells && n < static_cast<int>(found.size()); ++n) {
    BaseCell& cell = g.baseCells[n];
    cell.homeFace = kBaseCellHomeFace[n];
    for (const FaceIjk& place : found[n].places) {
      if (place.face == cell.homeFace) cell.homeIjk = place.coord;
    }
    cell.pentagon = found[n].places.size() == 5;
    if (cell.pentagon) {
      cell.clockwiseFaces[0] = kPentagonClockwiseFaces[pentagons][0];
      cell.clockwiseFaces[1] = kPentagonClockwiseFaces[pentagons][1];
      ++pentagons;
    }
  }

  // Every face's lattice positions up to 2 each, across its edges too: the base cell whose centre
  // is nearest, turned as the tables say.
  int position = 0;
  for (int f = 0; f < kFaces; ++f) {
    position = 0;
    for (int i = 0; i <= 2; ++i) {
      for (int j = 0; j <= 2; ++j) {
        for (int k = 0; k <= 2; ++k) {
          LatticeEntry& entry = g.lattice[f][i][j][k];
          if (std::min({i, j, k}) != 0) continue;
          const Vec3 at = toVec3(hex2dToGeo(toHex2d({i, j, k}), f, 0, false, g));
          double best = 5.0;
          for (int n = 0; n < kBaseCells; ++n) {
            const double d = squaredDistance(found[n].vec, at);
            if (d < best) {
              best = d;
              entry.baseCell = n;
            }
          }
          entry.turns = std::max(0, kFaceLatticeTurns[f][position]);
          ++position;
        }
      }
    }
  }

  // Face neighbours: the face across each edge and how coordinates cross it. The neighbour's
  // centre lies at twice the edge's middle; its i vertex, seen from this face, fixes the turn.
  for (int f = 0; f < kFaces; ++f) {
    g.neighbours[f][kCentral] = {f, {0, 0, 0}, 0};
    const int* mine = kFaceAxisVertices[f];
    struct Edge {
      EdgeDirection direction;
      int a, b, c;  // the axes of the edge's two vertices and of the third one
    };
    constexpr Edge kEdges[3] = {{kEdgeIJ, 0, 1, 2}, {kEdgeKI, 2, 0, 1}, {kEdgeJK, 1, 2, 0}};
    const Ijk tip[3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (const Edge& edge : kEdges) {
      int other = -1;
      for (int h = 0; h < kFaces && other < 0; ++h) {
        if (h == f) continue;
        const int* theirs = kFaceAxisVertices[h];
        const auto has = [theirs](int v) {
          return theirs[0] == v || theirs[1] == v || theirs[2] == v;
        };
        if (has(mine[edge.a]) && has(mine[edge.b])) other = h;
      }
      const Ijk centre = add(tip[edge.a], tip[edge.b]);
      const int theirI = kFaceAxisVertices[other][0];
      Ijk iVertex = sub(add(tip[edge.a], tip[edge.b]), tip[edge.c]);  // the far vertex
      for (int axis = 0; axis < 3; ++axis) {
        if (mine[axis] == theirI) iVertex = tip[axis];
      }
      Ijk direction = normalized(sub(iVertex, centre));
      int turns = 0;
      while (!(direction == Ijk{2, 0, 0}) && turns < 6) {
        direction = rotatedCcw(direction);
        ++turns;
      }
      Ijk moved = normalized(centre);
      for (int t = 0; t < turns; ++t) moved = rotatedCcw(moved);
      g.neighbours[f][edge.direction] = {other, normalized(scaled(moved, -1)), turns};
    }
  }
  return g;
}

const Grid& grid() {
  static const Grid instance = buildGrid();
  return instance;
}

// --- the index's bits ---------------------------------------------------------------------------

constexpr int kModeOffset = 59;
constexpr int kResOffset = 52;
constexpr int kBaseCellOffset = 45;
constexpr Index kCellMode = 1;

int digit(Index h, int r) { return static_cast<int>((h >> ((kMaxResolution - r) * 3)) & 7); }
Index withDigit(Index h, int r, int d) {
  const int shift = (kMaxResolution - r) * 3;
  return (h & ~(Index(7) << shift)) | (Index(d) << shift);
}

int leadingDigit(Index h) {
  const int res = resolutionOf(h);
  for (int r = 1; r <= res; ++r) {
    if (digit(h, r) != kCenter) return digit(h, r);
  }
  return kCenter;
}

// The digits turned counter-clockwise 0 to 5 times, in one table each.
struct DigitTurns {
  int table[6][8];
  constexpr DigitTurns() : table() {
    for (int d = 0; d < 8; ++d) table[0][d] = d;
    for (int t = 1; t < 6; ++t) {
      for (int d = 0; d < 8; ++d) table[t][d] = kDigitCcw[table[t - 1][d]];
    }
  }
};
constexpr DigitTurns kDigitCcwTurns;

Index rotated(Index h, const int (&table)[8]) {
  const int res = resolutionOf(h);
  for (int r = 1; r <= res; ++r) h = withDigit(h, r, table[digit(h, r)]);
  return h;
}

// A pentagon's turn, which steps over the deleted digit 1 where it would lead.
Index rotatedPentagonCcw(Index h) {
  const int res = resolutionOf(h);
  bool seenLeading = false;
  for (int r = 1; r <= res; ++r) {
    h = withDigit(h, r, kDigitCcw[digit(h, r)]);
    if (!seenLeading && digit(h, r) != kCenter) {
      seenLeading = true;
      if (leadingDigit(h) == kK) h = rotated(h, kDigitCcw);
    }
  }
  return h;
}

Index faceIjkToCell(const FaceIjk& where, int resolution, const Grid& g) {
  Index h = (kCellMode << kModeOffset) | (Index(resolution) << kResOffset);
  h |= (Index(1) << (3 * kMaxResolution)) - 1;  // every digit 7 until set
  Ijk ijk = where.coord;
  for (int r = resolution - 1; r >= 0; --r) {
    const Ijk last = ijk;
    Ijk centre;
    if (isClassIII(r + 1)) {
      ijk = upAp7(ijk);
      centre = downAp7(ijk);
    } else {
      ijk = upAp7r(ijk);
      centre = downAp7r(ijk);
    }
    h = withDigit(h, r + 1, digitOf(normalized(sub(last, centre))));
  }
  if (ijk.i > 2 || ijk.j > 2 || ijk.k > 2) return 0;
  const LatticeEntry& entry = g.lattice[where.face][ijk.i][ijk.j][ijk.k];
  h |= Index(entry.baseCell) << kBaseCellOffset;
  const BaseCell& base = g.baseCells[entry.baseCell];
  if (base.pentagon) {
    // Out of the deleted subsequence, the way this face meets it.
    if (leadingDigit(h) == kK) {
      const bool clockwise =
          base.clockwiseFaces[0] == where.face || base.clockwiseFaces[1] == where.face;
      h = rotated(h, clockwise ? kDigitCw : kDigitCcw);
    }
    for (int t = 0; t < entry.turns; ++t) h = rotatedPentagonCcw(h);
  } else {
    h = rotated(h, kDigitCcwTurns.table[entry.turns]);
  }
  return h;
}

enum class Overage { none, faceEdge, newFace };

constexpr int maxDimension(int classIIResolution) {
  int d = 2;
  for (int r = 0; r < classIIResolution; r += 2) d *= 7;
  return d;
}
constexpr int unitScale(int classIIResolution) {
  int s = 1;
  for (int r = 0; r < classIIResolution; r += 2) s *= 7;
  return s;
}

// Moves coordinates that lie beyond their face's edges onto the neighbouring face (Class II
// resolutions; `substrate` for the vertices' aperture-3 grid).
Overage adjustOverage(FaceIjk* fijk, int resolution, bool pentagonLeading4, bool substrate,
                      const Grid& g) {
  Overage overage = Overage::none;
  Ijk& ijk = fijk->coord;
  int maxDim = maxDimension(resolution);
  if (substrate) maxDim *= 3;
  const int sum = ijk.i + ijk.j + ijk.k;
  if (substrate && sum == maxDim) return Overage::faceEdge;
  if (sum <= maxDim) return overage;
  overage = Overage::newFace;
  const Neighbour* to = nullptr;
  if (ijk.k > 0) {
    if (ijk.j > 0) {
      to = &g.neighbours[fijk->face][kEdgeJK];
    } else {
      to = &g.neighbours[fijk->face][kEdgeKI];
      if (pentagonLeading4) {
        // Turned out of the pentagon's missing wedge about its vertex.
        const Ijk origin{maxDim, 0, 0};
        ijk = add(rotatedCw(sub(ijk, origin)), origin);
      }
    }
  } else {
    to = &g.neighbours[fijk->face][kEdgeIJ];
  }
  fijk->face = to->face;
  for (int t = 0; t < to->turns; ++t) ijk = rotatedCcw(ijk);
  int scale = unitScale(resolution);
  if (substrate) scale *= 3;
  ijk = normalized(add(ijk, scaled(to->translate, scale)));
  if (substrate && ijk.i + ijk.j + ijk.k == maxDim) overage = Overage::faceEdge;
  return overage;
}

FaceIjk cellToFaceIjk(Index h, const Grid& g) {
  const int baseCell = baseCellOf(h);
  const BaseCell& base = g.baseCells[baseCell];
  if (base.pentagon && leadingDigit(h) == kIK) h = rotated(h, kDigitCw);
  const int res = resolutionOf(h);
  FaceIjk fijk{base.homeFace, base.homeIjk};
  for (int r = 1; r <= res; ++r) {
    fijk.coord = isClassIII(r) ? downAp7(fijk.coord) : downAp7r(fijk.coord);
    fijk.coord = normalized(add(fijk.coord, kUnit[digit(h, r)]));
  }
  // A hexagon base cell at its face's centre keeps all its descendants on that face.
  if (!base.pentagon && (res == 0 || base.homeIjk == Ijk{0, 0, 0})) return fijk;

  const Ijk original = fijk.coord;
  int classIIRes = res;
  if (isClassIII(res)) {
    fijk.coord = downAp7r(fijk.coord);
    ++classIIRes;
  }
  const bool pentagonLeading4 = base.pentagon && leadingDigit(h) == kI;
  if (adjustOverage(&fijk, classIIRes, pentagonLeading4, false, g) != Overage::none) {
    if (base.pentagon) {
      while (adjustOverage(&fijk, classIIRes, false, false, g) != Overage::none) {
      }
    }
    if (classIIRes != res) fijk.coord = upAp7r(fijk.coord);
  } else if (classIIRes != res) {
    fijk.coord = original;
  }
  return fijk;
}

// H3's rule of which 64-bit values name a cell.
bool validCell(Index h) {
  if ((h >> 63) != 0) return false;
  if (((h >> kModeOffset) & 15) != kCellMode) return false;
  if (((h >> 56) & 7) != 0) return false;
  const int baseCell = baseCellOf(h);
  if (baseCell >= kBaseCells) return false;
  const int res = resolutionOf(h);
  bool seenLeading = false;
  const bool pentagon = grid().baseCells[baseCell].pentagon;
  for (int r = 1; r <= kMaxResolution; ++r) {
    const int d = digit(h, r);
    if (r > res) {
      if (d != kInvalid) return false;
      continue;
    }
    if (d == kInvalid) return false;
    if (!seenLeading && d != kCenter) {
      seenLeading = true;
      if (pentagon && d == kK) return false;
    }
  }
  return true;
}

}  // namespace

double degreesToRadians(double degrees) { return degrees * (kPi / 180.0); }
double radiansToDegrees(double radians) { return radians * (180.0 / kPi); }

int resolutionOf(Index cell) { return static_cast<int>((cell >> kResOffset) & 15); }
int baseCellOf(Index cell) { return static_cast<int>((cell >> kBaseCellOffset) & 127); }
bool isPentagon(Index cell) {
  const int baseCell = baseCellOf(cell);
  return baseCell < kBaseCells && grid().baseCells[baseCell].pentagon &&
         leadingDigit(cell) == kCenter;
}
bool isValidCell(Index cell) { return validCell(cell); }

Error latLngToCell(const LatLng& point, int resolution, Index* cell) {
  if (resolution < 0 || resolution > kMaxResolution) return kResDomain;
  if (!std::isfinite(point.lat) || !std::isfinite(point.lng)) return kLatLngDomain;
  const Grid& g = grid();
  FaceIjk where;
  where.coord = fromHex2d(geoToHex2d(point, resolution, &where.face, g));
  const Index h = faceIjkToCell(where, resolution, g);
  if (h == 0) return kCellInvalid;
  *cell = h;
  return kSuccess;
}

// The centre and the outline refuse only an index whose base cell does not exist, as H3 does; the
// rest of an index that is no valid cell is read as it stands (an invalid digit as a centre).
Error cellToLatLng(Index cell, LatLng* centre) {
  if (baseCellOf(cell) >= kBaseCells) return kCellInvalid;
  const Grid& g = grid();
  const FaceIjk fijk = cellToFaceIjk(cell, g);
  *centre = hex2dToGeo(toHex2d(fijk.coord), fijk.face, resolutionOf(cell), false, g);
  return kSuccess;
}

Error cellToBoundary(Index cell, CellBoundary* boundary) {
  if (baseCellOf(cell) >= kBaseCells) return kCellInvalid;
  const Grid& g = grid();
  const FaceIjk centre = cellToFaceIjk(cell, g);
  const bool pentagon = isPentagon(cell);
  constexpr Ijk kVertsII[6] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
  constexpr Ijk kVertsIII[6] = {{5, 4, 0}, {1, 5, 0}, {0, 5, 4}, {0, 1, 5}, {4, 0, 5}, {5, 0, 1}};
  int res = resolutionOf(cell);
  const Ijk* verts = isClassIII(res) ? kVertsIII : kVertsII;
  // The centre in the aperture-3 substrate of the vertices (one Class II step finer for Class III).
  Ijk substrateCentre = downAp3r(downAp3(centre.coord));
  if (isClassIII(res)) {
    substrateCentre = downAp7r(substrateCentre);
    ++res;
  }
  const int count = pentagon ? 5 : 6;
  boundary->count = 0;
  for (int v = 0; v < count; ++v) {
    FaceIjk vertex{centre.face, normalized(add(substrateCentre, verts[v]))};
    if (pentagon) {
      while (adjustOverage(&vertex, res, false, true, g) == Overage::newFace) {
      }
    } else {
      adjustOverage(&vertex, res, false, true, g);
    }
    boundary->vertices[boundary->count++] =
        hex2dToGeo(toHex2d(vertex.coord), vertex.face, res, true, g);
  }
  return kSuccess;
}

std::string toText(Index cell) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[16];
  int first = 16;
  do {
    digits[--first] = kHex[cell & 15];
    cell >>= 4;
  } while (cell != 0);
  return std::string(digits + first, digits + 16);
}

std::optional<Index> fromText(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  Index value = 0;
  for (const char c : text) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = (value << 4) | Index(d);
  }
  return value;
}

}  // namespace h3
