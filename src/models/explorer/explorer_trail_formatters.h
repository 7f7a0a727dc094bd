#pragma once
// What the trail screens show of one recorded trail: its geodesic length, its statistics, the
// speed and elevation profiles the charts draw, and the texts of distances, durations, paces,
// heights and speeds. Pure functions; nothing is cached, every screen build computes anew.
//
// A segment is measured on the WGS-84 ellipsoid and rounded to whole metres (halves away from
// zero); a segment that cannot be measured counts as 0 m. Numbers are written with a point as the
// decimal separator in both languages.
//
// An altitude of 0 is a point without one (the recorder's "no value"): it takes no part in the
// gain, the loss or the elevation profile, though its segment still advances the profile's
// distance.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

struct ExplorerTrail;

struct TrailStats {
  double distanceMeters = 0;
  std::optional<qint64> durationMs;  // none while the trail is open
  std::optional<double> avgSpeedKmh;
  std::optional<double> maxSpeedKmh;
  std::optional<double> elevationGain;
  std::optional<double> elevationLoss;  // a positive number
  std::optional<double> avgAccuracy;
  int pointCount = 0;
};

// (x, y): x the distance in metres from the first point, y km/h or metres above the sea.
struct ProfilePoint {
  double x = 0;
  double y = 0;
  bool operator==(const ProfilePoint&) const = default;
};
using TrailProfile = QList<ProfilePoint>;

// A segment faster than this is a position jump, not a movement.
inline constexpr double kMaxPlausibleKmh = 200;

// A measured length as a segment counts it: whole metres, halves away from zero; NaN or infinite 0.
double roundSegmentMeters(double metres);
// The rounded ellipsoidal metres between two points (0 when it cannot be measured).
double trailSegmentMeters(double lat1, double lng1, double lat2, double lng2);
// The same for a segment short enough to be measured on the ellipsoid's local metric, none for any
// other (long, near a pole, or a length too near a half metre to round without the full formula).
std::optional<double> nearbySegmentMeters(double lat1, double lng1, double lat2, double lng2);
// The sum of the rounded segments; 0 for fewer than two points.
double _trailMeters(const QList<double>& lats, const QList<double>& lngs);

// Whether an altitude is a value (0 and non-finite numbers are none).
bool isKnownAltitude(double altitude);
// The climb and the descent (both positive) over consecutive known altitudes.
struct ElevationChange {
  double gain = 0;
  double loss = 0;
};
ElevationChange elevationGainLoss(const QList<double>& altitudes);

TrailStats computeTrailStats(const ExplorerTrail& trail);
TrailProfile computeSpeedProfile(const ExplorerTrail& trail);
TrailProfile computeElevationProfile(const ExplorerTrail& trail);
// The rounded metres of each segment, [i] from point i to point i + 1: measured once, they serve
// the figures, both profiles and the speed line of one trail alike.
QList<double> trailSegments(const ExplorerTrail& trail);
TrailStats computeTrailStats(const ExplorerTrail& trail, const QList<double>& segments);
TrailProfile computeSpeedProfile(const ExplorerTrail& trail, const QList<double>& segments);
TrailProfile computeElevationProfile(const ExplorerTrail& trail, const QList<double>& segments);

QString formatTrailDistanceMeters(double meters);
QString formatTrailDistance(const QList<double>& lats, const QList<double>& lngs);
QString formatTrailDuration(qint64 durationMs);
std::optional<QString> formatPace(double kmh);
QString formatElevation(double meters);
QString formatSpeedKmh(double kmh);
