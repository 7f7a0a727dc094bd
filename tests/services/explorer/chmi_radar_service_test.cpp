// The radar's frame list: from a listing text (names twice, names that are not frames, more
// than twelve frames out of order) and from the stand-in server's listing over HTTP.

#include "services/explorer/chmi_radar_service.h"

#include <gtest/gtest.h>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "support/run_task.h"

namespace chmi_radar_service_test_detail {

// Checks how radar frame names become a time-ordered list of at most twelve frames, each with a
// UTC time and a URL. The first two tests hand text straight to the static parsers, with kListing
// as the prefix the frame URLs are built on. The last one runs the same path over HTTP: the
// service asks a local server for its listing and returns the parsed frames, or throws on an error
// status.
const QString kListing = QStringLiteral("https://radar.example/png/");

// Pads each part to two digits, so name(2, 9, 15) holds "20260702.0915". Year and month are fixed
// at July 2026.
QString name(int day, int hour, int minute) {
  return QStringLiteral("pacz2gmaps3.z_max3d.202607%1.%2%3.0.png")
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'));
}

}  // namespace chmi_radar_service_test_detail

using namespace chmi_radar_service_test_detail;

TEST(ChmiRadarService, KeepsTheNewestTwelveDistinctFramesOldestFirst) {
  // Fifteen of today (9:00 to 10:10) and five of yesterday, newest first, each as a link and its
  // text, among names that are not frames.
  QString text = QStringLiteral(
      "<a href=\"readme.txt\">readme.txt</a>\n"
      "pacz2gmaps6.z_max3d.20260702.0900.0.png\n"
      "pacz2gmaps3.z_max3d.2026070.0900.0.png\n"
      "PACZ2GMAPS3.Z_MAX3D.20260702.1015.0.png\n");
  QStringList names;
  // Minutes are counted from 9:00: i = 14 is 70 minutes, so 9 + 1 and 70 % 60 give 10:10.
  for (int i = 14; i >= 0; --i) names << name(2, 9 + (i * 5) / 60, (i * 5) % 60);
  for (int i = 0; i < 5; ++i) names << name(1, 23, 55 - i * 5);
  for (const QString& n : names) text += QStringLiteral("<a href=\"%1\">%1</a>\n").arg(n);
  const QList<ChmiRadarFrame> frames = ChmiRadarService::parseFrames(text, kListing);
  ASSERT_EQ(frames.size(), 12);
  QStringList urls;
  for (const ChmiRadarFrame& frame : frames) urls << frame.url;
  QStringList expected;
  // Starts at i = 3 (9:15): of twenty distinct names the newest twelve stay, which drops 9:00,
  // 9:05, 9:10 and all of yesterday.
  for (int i = 3; i <= 14; ++i) expected << kListing + name(2, 9 + (i * 5) / 60, (i * 5) % 60);
  EXPECT_EQ(urls, expected);
  EXPECT_EQ(frames.first().time, QDateTime(QDate(2026, 7, 2), QTime(9, 15), Qt::UTC));
  EXPECT_EQ(frames.last().time, QDateTime(QDate(2026, 7, 2), QTime(10, 10), Qt::UTC));
  // Fewer than twelve: yesterday's stay, before today's.
  const QList<ChmiRadarFrame> few =
      ChmiRadarService::parseFrames(names.mid(13).join(u' '), kListing);
  // Index 13 onwards holds 9:05, 9:00 and yesterday's five, so after sorting 23:35 is first and
  // 9:00 is at index 5.
  ASSERT_EQ(few.size(), 7);
  EXPECT_EQ(few.first().time, QDateTime(QDate(2026, 7, 1), QTime(23, 35), Qt::UTC));
  EXPECT_EQ(few[5].time, QDateTime(QDate(2026, 7, 2), QTime(9, 0), Qt::UTC));
}

TEST(ChmiRadarService, NamesThatAreNoFrameGiveNone) {
  // The first two have a frame's shape but an impossible time: month 13 and hour 25.
  for (const char* bad : {"pacz2gmaps3.z_max3d.20261301.0900.0.png",
                          "pacz2gmaps3.z_max3d.20260701.2500.0.png", "radar.png", ""})
    EXPECT_FALSE(ChmiRadarService::parseFrame(QString::fromLatin1(bad), kListing)) << bad;
  EXPECT_TRUE(ChmiRadarService::parseFrames(QString(), kListing).isEmpty());
}

TEST(ChmiRadarService, ListsTheStandInsFramesAndFailsOnAnErrorStatus) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  map_tile_config::pointAllAt(server.url().toString());
  ChmiRadarService service;
  const QList<ChmiRadarFrame> frames = testing_support::runTask(service.fetchRecentFrames());
  ASSERT_EQ(frames.size(), 12);
  for (int i = 1; i < frames.size(); ++i) EXPECT_LT(frames[i - 1].time, frames[i].time);
  EXPECT_TRUE(
      frames.last().url.startsWith(server.url().toString() + ChmiRadarService::kListingPath));
  EXPECT_EQ(server.requests().last().header("User-Agent"), QByteArray("app.orvik.client"));
  EXPECT_FALSE(server.requests().last().header("Authorization").size());

  // Scripts a 503 as the answer to the next listing request, which must surface as an exception
  // and not as an empty list.
  server.scriptNext(devserver::Method::Get, ChmiRadarService::kListingPath, {503, "busy"});
  EXPECT_THROW(testing_support::runTask(service.fetchRecentFrames()), std::exception);
  // The tile addresses are process-wide, so they are put back for the tests that follow.
  map_tile_config::pointAllAt(QString());
}
