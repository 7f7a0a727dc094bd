/*
 * Converts between degrees, world pixels, tiles, projection metres and screen pixels, and measures
 * ground distances. The camera methods build on project and unproject: a point becomes a world
 * pixel, is taken relative to the camera's centre and is then rotated into the viewport, with the
 * reverse path for picking. Fitting a box works in the same pixel plane and returns a camera with
 * no rotation. Distances do not use the plane; they come from a sphere or an ellipsoid. The
 * functions hold no state, and angles are in degrees at the interface and radians inside.
 */
#include "game_logic/geo/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToRad = kPi / 180.0;

// Clamped in floating point: NaN goes to the low end, so no input reaches an integer conversion
// out of range.
double clampIndex(double value, double last) {
  // Written as a negation so that NaN, for which any ordered comparison is false, takes this
  // branch along with the negatives.
  if (!(value >= 0)) return 0;
  return std::min(value, last);
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

double worldSide(double zoom) { return kTileSide * std::exp2(zoom); }

QPointF project(LatLng point, double zoom) {
  const double side = worldSide(zoom);
  // At a pole the sine is ±1 and the logarithm below would be infinite, so the latitude is held at
  // the square's edge first.
  const double lat = std::clamp(point.lat, -kMaxLatitude, kMaxLatitude);
  const double s = std::sin(lat * kToRad);
  const double x = (point.lng / 360.0 + 0.5) * side;
  // The logarithm is 0 at the equator, giving half the side, and 2π at the northern limit, giving
  // 0. Pixel y therefore grows southwards.
  const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi)) * side;
  return {x, y};
}

LatLng unproject(QPointF pixel, double zoom) {
  const double side = worldSide(zoom);
  const double lng = (pixel.x() / side - 0.5) * 360.0;
  // Undoes the logarithm in project. The top edge, y = 0, gives g = π and so a latitude of about
  // 85.0511°.
  const double g = (0.5 - pixel.y() / side) * 2 * kPi;
  const double lat = (2 * std::atan(std::exp(g)) - kPi / 2) / kToRad;
  return {lat, lng};
}

TileIndex toTile(int zoom, double lat, double lng) {
  const double n = std::exp2(zoom);
  const double column = std::floor((lng + 180.0) / 360.0 * n);
  const double phi = lat * kToRad;
  // For 50° N, 14° E at zoom 4 the column is floor(8.62) = 8 and the row floor(5.43) = 5. The
  // latitude is not limited beforehand; clampIndex handles the extreme results near the poles. A
  // longitude of 180 gives column n, which is pulled back to n − 1. The zoom must not exceed 31,
  // or n − 1 no longer fits an int.
  const double row = std::floor((1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2 * n);
  return {int(clampIndex(column, n - 1)), int(clampIndex(row, n - 1))};
}

qint64 countTiles(const GeoBox& box, int minZoom, int maxZoom) {
  qint64 count = 0;
  for (int z = minZoom; z <= maxZoom; ++z) {
    const TileIndex northWest = toTile(z, box.north, box.west);
    const TileIndex southEast = toTile(z, box.south, box.east);
    // Both corner tiles belong to the cover, hence the + 1: columns 3 to 5 are three tiles. The
    // factors are widened before multiplying, since the product can exceed an int at high zooms.
    count += qint64(std::abs(southEast.x - northWest.x + 1)) *
             qint64(std::abs(southEast.y - northWest.y + 1));
  }
  return count;
}

MercatorBox tileBounds(int x, int y, int zoom) {
  const double span = 2 * kPi * kMercatorRadius / std::exp2(zoom);
  const double origin = kPi * kMercatorRadius;
  // Rows count southwards but metres northwards, so the lower edge comes from y + 1. At zoom 1,
  // tile (0, 0) runs from about −20037508 to 0 in x and from 0 to 20037508 in y.
  return {x * span - origin, origin - (y + 1) * span, (x + 1) * span - origin, origin - y * span};
}

double sphereDistanceMetres(double lat1, double lng1, double lat2, double lng2, double radius) {
  const double p1 = lat1 * kToRad;
  const double p2 = lat2 * kToRad;
  const double dp = (lat2 - lat1) * kToRad;
  const double dl = (lng2 - lng1) * kToRad;
  const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push a just above 1 for opposite points, where asin would return NaN; the cap
  // prevents that.
  return 2 * radius * std::asin(std::sqrt(std::min(1.0, a)));
}

namespace web_mercator_vincenty {
constexpr double a = 6378137.0;
constexpr double b = 6356752.314245;
constexpr double f = 1 / 298.257223563;
}  // namespace web_mercator_vincenty

VincentyPoint vincentyPoint(double lat, double lng) {
  // The reduced latitude allows for the flattening, so the iteration can work on an auxiliary
  // sphere.
  const double u = std::atan((1 - web_mercator_vincenty::f) * std::tan(lat * kToRad));
  return VincentyPoint{lng, std::sin(u), std::cos(u)};
}

double vincentyDistanceMetres(double lat1, double lng1, double lat2, double lng2) {
  return vincentyDistanceMetres(vincentyPoint(lat1, lng1), vincentyPoint(lat2, lng2));
}

double vincentyDistanceMetres(const VincentyPoint& from, const VincentyPoint& to) {
  using web_mercator_vincenty::a;
  using web_mercator_vincenty::b;
  using web_mercator_vincenty::f;
  // The difference need not be wrapped, because lambda is used only through its sine and cosine:
  // 179° to −179° is −358° here but measures as 2° apart.
  const double bigL = (to.lng - from.lng) * kToRad;
  const double sinU1 = from.sinU, cosU1 = from.cosU;
  const double sinU2 = to.sinU, cosU2 = to.cosU;
  double lambda = bigL;
  double sinSigma = 0, cosSigma = 1, sigma = 0, cosSqAlpha = 1, cos2SigmaM = 1;
  bool converged = false;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double cross = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(cosU2 * sinLambda * cosU2 * sinLambda + cross * cross);
    // Coincident points must leave here, before sinSigma becomes a divisor.
    if (sinSigma == 0) return std::isnan(sinLambda) ? std::nan("") : 0.0;
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cosSqAlpha = 1 - sinAlpha * sinAlpha;
    // Along the equator cos²α is 0 and the term drops out.
    cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
    const double c = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
    const double previous = lambda;
    lambda =
        bigL + (1 - c) * f * sinAlpha *
                   (sigma + c * sinSigma *
                                (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // A NaN never satisfies this test, so such input uses up the iterations and ends as not
    // converged.
    if (std::abs(lambda - previous) <= 1e-12) {
      converged = true;
      break;
    }
  }
  if (!converged) return std::nan("");
  // These series correct the spherical arc for the ellipsoid. Along the equator uSq is 0, so bigA
  // is 1, deltaSigma is 0 and the result is b × sigma; one degree there gives about 111319.5 m.
  const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
  const double bigA = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
  const double bigB = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
  const double deltaSigma =
      bigB * sinSigma *
      (cos2SigmaM + bigB / 4 *
                        (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                         bigB / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                             (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return b * bigA * (sigma - deltaSigma);
}

double metresPerPixel(double lat, double zoom) {
  // Mercator stretches by 1 / cos(latitude), so a pixel covers less ground away from the equator:
  // at zoom 0 about 156543 m there and half of that at 60°.
  return 2 * kPi * kMercatorRadius * std::cos(lat * kToRad) / worldSide(zoom);
}

QPointF Camera::toScreen(LatLng point) const {
  const QPointF d = project(point, zoom) - centerPixel();
  const double a = rotation * kToRad;
  const double c = std::cos(a), s = std::sin(a);
  // With y pointing down, this matrix turns clockwise. At a rotation of 90, a point 10 pixels
  // north of the centre, (0, −10), lands 10 pixels to the right.
  return {size.width() / 2 + d.x() * c - d.y() * s, size.height() / 2 + d.x() * s + d.y() * c};
}

LatLng Camera::toGeo(QPointF screen) const {
  const double dx = screen.x() - size.width() / 2;
  const double dy = screen.y() - size.height() / 2;
  const double a = rotation * kToRad;
  const double c = std::cos(a), s = std::sin(a);
  // The signs of the sine terms are swapped against toScreen, which makes this its inverse
  // rotation. Both must change together.
  const QPointF world = centerPixel() + QPointF(dx * c + dy * s, -dx * s + dy * c);
  return unproject(world, zoom);
}

Camera fitBounds(const GeoBox& box, QSizeF size, double maxZoom, double left, double top,
                 double right, double bottom, double minZoom) {
  maxZoom = finiteOr(maxZoom, 17.0);
  // The minimum is capped by the maximum, already made finite above, because std::clamp needs its
  // bounds in order.
  minZoom = std::min(finiteOr(minZoom, 0.0), maxZoom);
  const LatLng northWest{finiteOr(box.north, 0), finiteOr(box.west, 0)};
  const LatLng southEast{finiteOr(box.south, 0), finiteOr(box.east, 0)};
  // Measured at zoom 0, the ratio of available to box pixels is 2^zoom directly. A box 2 pixels
  // wide with 512 available gives 256, so zoom 8.
  const QPointF a = project(northWest, 0), b = project(southEast, 0);
  const double width = std::abs(b.x() - a.x()), height = std::abs(b.y() - a.y());
  const double availableWidth =
      std::max(1.0, size.width() - finiteOr(left, 0) - finiteOr(right, 0));
  const double availableHeight =
      std::max(1.0, size.height() - finiteOr(top, 0) - finiteOr(bottom, 0));
  // A side of no size puts no limit on the zoom; both of no size leave only the maximum.
  double scale = INFINITY;
  if (width > 0) scale = std::min(scale, availableWidth / width);
  if (height > 0) scale = std::min(scale, availableHeight / height);
  // The minimum zoom wins over fitting, so a box that needs a lower zoom runs past the edges.
  const double zoom =
      std::isfinite(scale) ? std::clamp(std::log2(scale), minZoom, maxZoom) : maxZoom;
  // The box's middle lands in the middle of the area the insets leave.
  const QPointF middle = (project(northWest, zoom) + project(southEast, zoom)) / 2;
  const QPointF shift((finiteOr(left, 0) - finiteOr(right, 0)) / 2,
                      (finiteOr(top, 0) - finiteOr(bottom, 0)) / 2);
  Camera camera;
  camera.zoom = zoom;
  camera.size = size;
  // The camera moves against the wanted offset: a left inset of 100 alone gives a shift of 50, so
  // the centre lies 50 pixels west and the box appears 50 pixels to the right.
  camera.center = unproject(middle - shift, zoom);
  return camera;
}

}  // namespace geo
