/*
 * Measures recorded trails and words the results for display. `trailSegments` turns the points
 * into one whole-metre length per neighbouring pair, and the statistics and both profiles build on
 * that list. A caller that needs several of them can measure once and pass the list along; the
 * overloads without it measure anew. The formatters at the end are independent of this and only
 * turn numbers into text.
 */
#include "models/explorer/explorer_trail_formatters.h"

#include <algorithm>
#include <cmath>

#include "game_logic/geo/web_mercator.h"
#include "models/explorer/explorer_trail.h"

namespace explorer_trail_formatters_detail {

// The points both coordinate lists hold (a damaged record may carry lists of unequal length).
qsizetype pointsOf(const ExplorerTrail& trail) {
  return std::min(trail.lats.size(), trail.lngs.size());
}

// The measured segment ending at point i (trailSegments' list; 0 past its end).
double segmentOf(const QList<double>& segments, qsizetype i) { return segments.value(i - 1); }

// An altitude of 0 is the recorder's "no value".
bool known(double altitude) { return altitude != 0 && std::isfinite(altitude); }

}  // namespace explorer_trail_formatters_detail

namespace trail_fmt_d = explorer_trail_formatters_detail;

bool isKnownAltitude(double altitude) { return trail_fmt_d::known(altitude); }

ElevationChange elevationGainLoss(const QList<double>& altitudes) {
  ElevationChange change;
  // Holds the last known altitude, so a gap is bridged and not read as a drop to 0: 100, 0, 110,
  // 105 gives a gain of 10 and a loss of 5.
  std::optional<double> previous;
  for (double altitude : altitudes) {
    if (!trail_fmt_d::known(altitude)) continue;
    if (previous) {
      const double d = altitude - *previous;
      if (d > 0)
        change.gain += d;
      else
        change.loss -= d;
    }
    previous = altitude;
  }
  return change;
}

double roundSegmentMeters(double metres) {
  // A length that is not finite counts as 0, since a single NaN would otherwise spoil every sum it
  // enters.
  return std::isfinite(metres) ? std::round(metres) : 0.0;
}

std::optional<double> nearbySegmentMeters(double lat1, double lng1, double lat2, double lng2) {
  // A recorder's segments are metres long. Over such a segment the ellipsoid's own metric at the
  // middle latitude measures what the inverse formula does to within a few micrometres
  // (up to a kilometre and 80 degrees from the equator; nearer the poles the parallels curve too
  // fast), at a tenth of its cost. Its whole metres are the formula's whenever its length lies
  // more than a millimetre from a half; the formula measures every other segment.
  constexpr double kMaxStepDegrees = 0.01;
  constexpr double kMaxLatitude = 80;
  constexpr double kHalfMargin = 1e-3;
  const double dLat = lat2 - lat1, dLng = lng2 - lng1;
  // Written as a negated "all within limits" so that a NaN coordinate, which fails every
  // comparison, also goes to the full formula. So does a step across the 180th meridian: 179.999
  // to -179.999 is a difference of almost 360 degrees here.
  if (!(std::abs(dLat) <= kMaxStepDegrees && std::abs(dLng) <= kMaxStepDegrees &&
        std::abs(lat1) <= kMaxLatitude && std::abs(lat2) <= kMaxLatitude))
    return std::nullopt;
  constexpr double kToRad = 3.14159265358979323846 / 180;
  constexpr double kA = 6378137.0;
  constexpr double kF = 1 / 298.257223563;
  constexpr double kE2 = kF * (2 - kF);
  const double middle = (lat1 + lat2) / 2 * kToRad;
  const double sinMiddle = std::sin(middle);
  const double w = 1 - kE2 * sinMiddle * sinMiddle;
  const double primeVertical = kA / std::sqrt(w);
  // The ellipsoid curves differently along a meridian and across it, hence two radii. At the
  // equator 0.001 degrees is about 110.57 m northwards but 111.32 m eastwards.
  const double meridional = kA * (1 - kE2) / (w * std::sqrt(w));
  const double north = meridional * dLat * kToRad;
  const double east = primeVertical * std::cos(middle) * dLng * kToRad;
  const double metres = std::sqrt(north * north + east * east);
  const double fraction = metres - std::floor(metres);
  // Close to a half, the tiny error of the approximation could tip the rounding: 12.4995 m might
  // become 12 or 13. Such a segment is left to the full formula.
  if (std::abs(fraction - 0.5) <= kHalfMargin) return std::nullopt;
  return std::round(metres);
}

double trailSegmentMeters(double lat1, double lng1, double lat2, double lng2) {
  if (const std::optional<double> near = nearbySegmentMeters(lat1, lng1, lat2, lng2)) return *near;
  return roundSegmentMeters(geo::vincentyDistanceMetres(lat1, lng1, lat2, lng2));
}

double _trailMeters(const QList<double>& lats, const QList<double>& lngs) {
  const qsizetype n = std::min(lats.size(), lngs.size());
  if (n < 2) return 0;
  double sum = 0;
  // Each segment is rounded before it is added, so three segments of 1.4 m make 3 m, not 4.
  // `trailSegments` follows the same rule.
  for (qsizetype i = 1; i < n; ++i)
    sum += trailSegmentMeters(lats[i - 1], lngs[i - 1], lats[i], lngs[i]);
  return sum;
}

QList<double> trailSegments(const ExplorerTrail& trail) {
  const qsizetype n = trail_fmt_d::pointsOf(trail);
  QList<double> segments;
  // Must precede the `reserve`, whose size would be -1 for an empty trail. From here n points give
  // n - 1 entries, entry 0 running from point 0 to point 1.
  if (n < 2) return segments;
  segments.reserve(n - 1);
  for (qsizetype i = 1; i < n; ++i)
    segments << trailSegmentMeters(trail.lats[i - 1], trail.lngs[i - 1], trail.lats[i],
                                   trail.lngs[i]);
  return segments;
}

TrailStats computeTrailStats(const ExplorerTrail& trail) {
  return computeTrailStats(trail, trailSegments(trail));
}

// `segments` must be the list `trailSegments` gives for this same trail, because entries are
// matched to points by index alone.
TrailStats computeTrailStats(const ExplorerTrail& trail, const QList<double>& segments) {
  TrailStats stats;
  stats.pointCount = trail.pointCount();
  // Summed in the order _trailMeters sums, so both give the same metres to the last bit.
  for (double segment : segments) stats.distanceMeters += segment;
  stats.durationMs = trail.durationMs();
  if (stats.durationMs) {
    // Cut to whole seconds, so a trail under one second gets no average and nothing is divided by
    // 0. 1000 m in 600 s gives 6 km/h.
    const qint64 seconds = *stats.durationMs / 1000;
    if (seconds > 0 && stats.distanceMeters > 0)
      stats.avgSpeedKmh = stats.distanceMeters / static_cast<double>(seconds) * 3.6;
  }

  if (trail.timestamps && trail.timestamps->size() >= 2) {
    const QList<qint64>& times = *trail.timestamps;
    const qsizetype n = std::min(trail_fmt_d::pointsOf(trail), times.size());
    double fastest = 0;
    for (qsizetype i = 1; i < n; ++i) {
      const double dt = static_cast<double>(times[i] - times[i - 1]) / 1000.0;
      // Two points with the same time, or a clock that went backwards, have no usable speed.
      if (dt <= 0) continue;
      const double v = trail_fmt_d::segmentOf(segments, i) / dt * 3.6;
      // An implausible speed is skipped, not capped, so a jump in position cannot set the maximum.
      if (v > kMaxPlausibleKmh) continue;
      fastest = std::max(fastest, v);
    }
    // Stays none when no pair showed movement.
    if (fastest > 0) stats.maxSpeedKmh = fastest;
  }

  if (trail.altitudes && trail.altitudes->size() >= 2) {
    const ElevationChange change = elevationGainLoss(*trail.altitudes);
    stats.elevationGain = change.gain;
    stats.elevationLoss = change.loss;
  }

  if (trail.accuracies) {
    double sum = 0;
    int count = 0;
    for (double accuracy : *trail.accuracies) {
      // Leaves out the -1 entries: 5, -1, 15 averages to 10. Without any usable entry the average
      // stays none.
      if (accuracy >= 0) {
        sum += accuracy;
        ++count;
      }
    }
    if (count > 0) stats.avgAccuracy = sum / count;
  }
  return stats;
}

TrailProfile computeSpeedProfile(const ExplorerTrail& trail) {
  return computeSpeedProfile(trail, trailSegments(trail));
}

TrailProfile computeSpeedProfile(const ExplorerTrail& trail, const QList<double>& segments) {
  TrailProfile profile;
  if (!trail.timestamps || trail.timestamps->size() < 2) return profile;
  const QList<qint64>& times = *trail.timestamps;
  const qsizetype n = std::min(trail_fmt_d::pointsOf(trail), times.size());
  double s = 0;
  for (qsizetype i = 1; i < n; ++i) {
    const double segment = trail_fmt_d::segmentOf(segments, i);
    // Added before the checks below, so a skipped pair still moves the distance on. With segments
    // of 10, 20 and 30 m and the second skipped, the profile has points at 10 and 60.
    s += segment;
    const double dt = static_cast<double>(times[i] - times[i - 1]) / 1000.0;
    if (dt <= 0) continue;
    const double v = segment / dt * 3.6;
    if (v > kMaxPlausibleKmh) continue;
    profile.append({s, v});
  }
  return profile;
}

TrailProfile computeElevationProfile(const ExplorerTrail& trail) {
  return computeElevationProfile(trail, trailSegments(trail));
}

TrailProfile computeElevationProfile(const ExplorerTrail& trail, const QList<double>& segments) {
  TrailProfile profile;
  if (!trail.altitudes || trail.altitudes->size() < 2) return profile;
  const QList<double>& altitudes = *trail.altitudes;
  // The first point has no segment before it, so it is placed at distance 0 outside the loop. The
  // size check above makes the index valid.
  if (trail_fmt_d::known(altitudes[0])) profile.append({0, altitudes[0]});
  const qsizetype n = std::min(trail_fmt_d::pointsOf(trail), altitudes.size());
  double s = 0;
  for (qsizetype i = 1; i < n; ++i) {
    // Grows even where the altitude is unknown, so later points keep their true distance along the
    // trail.
    s += trail_fmt_d::segmentOf(segments, i);
    if (trail_fmt_d::known(altitudes[i])) profile.append({s, altitudes[i]});
  }
  return profile;
}

QString formatTrailDistanceMeters(double meters) {
  // `QString::number` ignores the user's locale, so the decimal sign is a point: 1260 m reads "1.3
  // km".
  if (meters >= 1000) return QString::number(meters / 1000, 'f', 1) + QStringLiteral(" km");
  return QString::number(std::round(meters), 'f', 0) + QStringLiteral(" m");
}

QString formatTrailDistance(const QList<double>& lats, const QList<double>& lngs) {
  // Checks the latitudes only; when the longitudes are too few, `_trailMeters` returns 0 and the
  // text is the same "0 m".
  if (lats.size() > 1) return formatTrailDistanceMeters(_trailMeters(lats, lngs));
  return QStringLiteral("0 m");
}

QString formatTrailDuration(qint64 durationMs) {
  const qint64 hours = durationMs / 3'600'000;
  // The minutes left after the full hours: 5,400,000 ms is 90 minutes, less 60, so "1 h 30 min".
  // Parts of a minute are dropped.
  const qint64 minutes = durationMs / 60'000 - 60 * hours;
  // A trail under a minute long is no "0 min": its whole seconds tell how short it was.
  if (durationMs < 60'000)
    return QStringLiteral("%1 s").arg(std::max<qint64>(0, durationMs / 1000));
  if (hours < 1) return QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes);
}

std::optional<QString> formatPace(double kmh) {
  // The negated comparison also catches NaN. Standing still has no pace, and 0 must not reach the
  // division below.
  if (!(kmh > 0) || !std::isfinite(kmh)) return std::nullopt;
  // Whole seconds first, so that 359.6 s reads 6:00 and never 5:60.
  const qint64 seconds = std::llround(3600.0 / kmh);
  // The seconds are padded to two digits: 11.9 km/h is 303 s per kilometre and reads "5:03
  // min/km".
  return QStringLiteral("%1:%2 min/km")
      .arg(seconds / 60)
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatElevation(double meters) {
  return QString::number(std::round(meters), 'f', 0) + QStringLiteral(" m");
}

QString formatSpeedKmh(double kmh) {
  return QString::number(kmh, 'f', 1) + QStringLiteral(" km/h");
}
