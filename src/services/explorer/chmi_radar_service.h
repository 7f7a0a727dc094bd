#pragma once
// The weather radar's published frames: the open-data directory of precipitation composite
// pictures (one PNG per 5 minutes, named by its UTC date and time) is listed as plain text, and
// the newest 12 matching names become frames, oldest first. The picture covers a fixed box and is
// stretched over it without reprojection.
//
// The listing's address is the radar row of config/map_tile_config.h and the fixed path below;
// its requests carry no token (an outside service) and time out after 8 s.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <optional>

#include "game_logic/geo/web_mercator.h"

namespace http {
class HttpClient;
}

struct ChmiRadarFrame {
  QDateTime time;  // UTC, to the minute
  QString url;     // absolute address of the picture
  bool operator==(const ChmiRadarFrame&) const = default;
};

class ChmiRadarService {
 public:
  static constexpr int kMaxFrames = 12;
  static inline const QString kListingPath =
      QStringLiteral("/meteorology/weather/radar/composite/maxz/png/");

  ChmiRadarService();
  ~ChmiRadarService();

  // Group 1 the date (yyyyMMdd), group 2 the time (HHmm); case-sensitive.
  static const QRegularExpression& filePattern();
  static geo::GeoBox imageBounds() { return {52.167, 48.047, 20.77, 11.267}; }
  // The listing's address: the radar row's base and the path.
  static QString listingUrl();

  // GETs the listing; network errors, time-outs and error statuses reach the caller.
  QCoro::Task<QList<ChmiRadarFrame>> fetchRecentFrames();

  // Every distinct matching name in order of first appearance, as frames, sorted oldest first,
  // the newest kMaxFrames kept. `listing` is the address the names are relative to.
  static QList<ChmiRadarFrame> parseFrames(const QString& text, const QString& listing);
  static std::optional<ChmiRadarFrame> parseFrame(const QString& name, const QString& listing);

 private:
  std::unique_ptr<http::HttpClient> _client;
};
