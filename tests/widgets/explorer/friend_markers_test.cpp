// The explorer map's friend markers: the presence label's minute steps, the colour, where a marker
// stands (the shared position, else the cell's centre, else none), the tap's text, and the peer
// tracking banner that stays closed until the recording stops.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "widgets/explorer/friend_markers.h"

namespace {

using namespace friend_markers;

// Checks friend markers against a fixed server time, so that each presence label depends only on
// how long before it a person last synced. markerPerson() builds the people; their label, colour
// and position are checked one by one, then buildFriendMarkers() joins them into map markers whose
// tap reports a text. The banner's state is checked apart from the markers.
const QDateTime kServerTime(QDate(2024, 7, 1), QTime(10, 15), Qt::UTC);
const QString kCell = QStringLiteral("8a1e35b6e6dffff");

IncomingPosition markerPerson(std::optional<qint64> secondsBefore, std::optional<double> lat = {},
                              std::optional<double> lng = {}, QString cell = kCell) {
  IncomingPosition p;
  p.name = QStringLiteral("Jana");
  p.surname = QStringLiteral("Nováková");
  p.h3Index = std::move(cell);
  // Without a value lastSync stays unset; a negative one puts the sync after the server time.
  if (secondsBefore) p.lastSync = kServerTime.addSecs(-*secondsBefore);
  p.lat = lat;
  p.lng = lng;
  return p;
}

TEST(FriendMarkers, PresenceByWholeMinutes) {
  struct Case {
    std::optional<qint64> secondsBefore;
    const char* label;
  };
  // Minutes are cut, not rounded: 179 s is still 2 minutes and online, 180 s is 3. At 60 minutes
  // the label turns offline, and a sync 5 minutes ahead counts as online.
  const Case cases[] = {{120, "online"},          {179, "online"},      {180, "3 min"},
                        {59 * 60, "59 min"},      {60 * 60, "offline"}, {-300, "online"},
                        {std::nullopt, "offline"}};
  for (const Case& c : cases) {
    EXPECT_EQ(presenceLabel(markerPerson(c.secondsBefore), kServerTime), QString::fromUtf8(c.label))
        << c.secondsBefore.value_or(-1);
  }
  // Without a server time even a fresh sync reads as offline.
  EXPECT_EQ(presenceLabel(markerPerson(0), std::nullopt), QStringLiteral("offline"));
  EXPECT_EQ(markerColor(QStringLiteral("online")), QColor(0x43, 0xA0, 0x47));
  EXPECT_EQ(markerColor(QStringLiteral("3 min")), QColor(0xF5, 0x7C, 0x00));
}

TEST(FriendMarkers, WhereAMarkerStandsAndWhatATapSays) {
  const GeoPoint centre = WorldExplorerLogic::h3Center(kCell);
  EXPECT_EQ(markerPosition(markerPerson(0)), centre) << "without fLat the cell's centre";
  EXPECT_EQ(markerPosition(markerPerson(0, 50.1)), centre) << "one coordinate is not a position";
  EXPECT_EQ(markerPosition(markerPerson(0, 50.1, 14.4)), (GeoPoint{50.1, 14.4}));
  for (const char* unreadable : {"nope", "ffffffffffffffff"}) {
    EXPECT_EQ(markerPosition(
                  markerPerson(0, std::nullopt, std::nullopt, QString::fromLatin1(unreadable))),
              std::nullopt)
        << unreadable;
  }

  QStringList tapped;
  const QList<MapMarker> markers =
      buildFriendMarkers({markerPerson(0), markerPerson(0, {}, {}, QStringLiteral("nope")),
                          markerPerson(600, 50.1, 14.4)},
                         kServerTime, [&tapped](const QString& text) { tapped << text; });
  // The person with the unreadable cell and no coordinates gets no marker, so index 1 is the third
  // person.
  ASSERT_EQ(markers.size(), 2);
  EXPECT_EQ(markers[1].point, (geo::LatLng{50.1, 14.4}));
  EXPECT_EQ(markers[0].size, QSize(kMarkerWidth, kMarkerHeight));
  // The test frees the views itself: this one through the pointer, the other by hand.
  std::unique_ptr<QWidget> view(markers[1].view);
  delete markers[0].view;
  view->show();
  QTest::mouseClick(view.get(), Qt::LeftButton);
  EXPECT_EQ(tapped, QStringList({QStringLiteral("Jana Nováková · 10 min")}));
}

TEST(FriendMarkers, TheClosedBannerReturnsWithTheNextRecording) {
  PeerTrackingBannerState banner;
  EXPECT_FALSE(banner.shown(false));
  EXPECT_TRUE(banner.shown(true));
  banner.dismiss();
  EXPECT_FALSE(banner.shown(true));
  // This call also clears the dismissal; without it the next shown(true) would still be false.
  EXPECT_FALSE(banner.shown(false));
  EXPECT_TRUE(banner.shown(true));
}

}  // namespace
