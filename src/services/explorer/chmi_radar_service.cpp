/*
 * Turns the text of a directory listing into a short, time-ordered list of radar pictures.
 * fetchRecentFrames gets the text and hands it to parseFrames, which picks out the names and lets
 * parseFrame read the time from each. The parsing is static and needs no client, so it works on
 * any text given to it.
 */
#include "services/explorer/chmi_radar_service.h"

#include <QSet>
#include <algorithm>

#include "config/map_tile_config.h"
#include "platform/http/http_client.h"

ChmiRadarService::ChmiRadarService() {
  http::ClientOptions options;
  options.connectTimeout = std::chrono::seconds(8);
  options.receiveTimeout = std::chrono::seconds(8);
  options.answerDeadline = std::chrono::seconds(16);
  options.headers.set("User-Agent", "app.orvik.client");
  _client = std::make_unique<http::HttpClient>(options);
}

// Defined here because the header only declares HttpClient, and unique_ptr needs the complete type
// to delete it.
ChmiRadarService::~ChmiRadarService() = default;

const QRegularExpression& ChmiRadarService::filePattern() {
  // Not anchored, so the same pattern finds names inside a longer text and reads a single name.
  static const QRegularExpression pattern(
      QStringLiteral("pacz2gmaps3\\.z_max3d\\.(\\d{8})\\.(\\d{4})\\.0\\.png"));
  return pattern;
}

QString ChmiRadarService::listingUrl() {
  return map_tile_config::baseFor(map_tile_config::OutsideService::radar) + kListingPath;
}

QCoro::Task<QList<ChmiRadarFrame>> ChmiRadarService::fetchRecentFrames() {
  const QString listing = listingUrl();
  const http::HttpResponse response = co_await _client->get(listing);
  co_return parseFrames(QString::fromUtf8(response.bytes), listing);
}

QList<ChmiRadarFrame> ChmiRadarService::parseFrames(const QString& text, const QString& listing) {
  QStringList names;
  QSet<QString> seen;
  QRegularExpressionMatchIterator matches = filePattern().globalMatch(text);
  while (matches.hasNext()) {
    const QString name = matches.next().captured(0);
    // A listing can hold a name more than once, for instance as a link and as its label; one frame
    // is enough.
    if (seen.contains(name)) continue;
    seen.insert(name);
    names << name;
  }
  QList<ChmiRadarFrame> frames;
  for (const QString& name : names)
    if (std::optional<ChmiRadarFrame> frame = parseFrame(name, listing)) frames << *frame;
  std::stable_sort(
      frames.begin(), frames.end(),
      [](const ChmiRadarFrame& a, const ChmiRadarFrame& b) { return a.time < b.time; });
  // The list is sorted oldest first, so the surplus is cut from the front: of 15 frames, mid(3)
  // keeps the last 12.
  if (frames.size() > kMaxFrames) frames = frames.mid(frames.size() - kMaxFrames);
  return frames;
}

std::optional<ChmiRadarFrame> ChmiRadarService::parseFrame(const QString& name,
                                                           const QString& listing) {
  const QRegularExpressionMatch match = filePattern().match(name);
  if (!match.hasMatch()) return std::nullopt;
  const QString date = match.captured(1);
  const QString time = match.captured(2);
  const QDate day(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
  // "0935" gives hour 9 and minute 35, read as UTC below.
  const QTime at(time.left(2).toInt(), time.mid(2, 2).toInt());
  // A name of an impossible date (month 13, 25:00) is no frame.
  if (!day.isValid() || !at.isValid()) return std::nullopt;
  return ChmiRadarFrame{QDateTime(day, at, Qt::UTC), listing + match.captured(0)};
}
