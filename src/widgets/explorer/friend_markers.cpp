/*
 * Builds the map markers for friends' received positions. For each position buildFriendMarkers()
 * finds a place, words the presence from the last sync against the server's time, and wraps both
 * in a small clickable widget. A position without a usable place gets no marker. The presence text
 * also decides the colour, so the wording in presenceLabel() and the test in markerColor() must
 * stay the same.
 */
#include "widgets/explorer/friend_markers.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "widgets/common/icons.h"

namespace friend_markers_detail {

constexpr int kOnlineMinutes = 3;
constexpr int kRecentMinutes = 60;
const QColor kOnline(0x43, 0xA0, 0x47);  // Material green 600
const QColor kAway(0xF5, 0x7C, 0x00);    // Material orange 700

// The label box with the name and the presence, and the pin under it.
class FriendMarkerView : public QWidget {
 public:
  FriendMarkerView(QString name, QString presence, std::function<void()> onTap)
      : _name(std::move(name)), _presence(std::move(presence)), _onTap(std::move(onTap)) {
    setFixedSize(friend_markers::kMarkerWidth, friend_markers::kMarkerHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_name + QStringLiteral(" · ") + _presence);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = friend_markers::markerColor(_presence);
    const QRectF box(0, 0, width(), 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(box, 4, 4);
    QFont nameFont = font();
    nameFont.setPointSizeF(9);
    nameFont.setBold(true);
    painter.setFont(nameFont);
    painter.setPen(Qt::white);
    // The 34 px box is split at y 17: the name fills 2 to 17 and the presence 17 to 32. The pin
    // starts below it at 36.
    const QRectF nameRect = box.adjusted(3, 2, -3, -17);
    painter.drawText(nameRect, Qt::AlignCenter,
                     QFontMetrics(nameFont).elidedText(_name, Qt::ElideRight,
                                                       static_cast<int>(nameRect.width())));
    QFont presenceFont = font();
    presenceFont.setPointSizeF(8);
    painter.setFont(presenceFont);
    painter.drawText(box.adjusted(3, 17, -3, -2), Qt::AlignCenter, _presence);
    paintMaterialIcon(painter, u"location_on", QRectF((width() - 24) / 2.0, 36, 24, 24), color);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the marker does not count, so a press can be cancelled by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
      _onTap();
  }

 private:
  QString _name;
  QString _presence;
  std::function<void()> _onTap;
};

}  // namespace friend_markers_detail

namespace friend_markers {

using namespace friend_markers_detail;

// Measures against the server's time and not the device's clock; without it everyone is offline.
// Seconds are cut to whole minutes: 179 s is "online", 180 s "3 min", 3599 s "59 min" and 3600 s
// "offline".
QString presenceLabel(const IncomingPosition& position,
                      const std::optional<QDateTime>& serverTime) {
  if (!position.lastSync || !serverTime) return QStringLiteral("offline");
  const qint64 seconds = position.lastSync->secsTo(*serverTime);
  const qint64 minutes = seconds / 60;  // towards zero: a later last sync is below 3 as well
  if (minutes < kOnlineMinutes) return QStringLiteral("online");
  if (minutes < kRecentMinutes) return QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("offline");
}

// Anything but the exact text "online" is orange, both "12 min" and "offline".
QColor markerColor(const QString& presence) {
  return presence == QStringLiteral("online") ? kOnline : kAway;
}

// The exact coordinates win when both are present; with one missing, the centre of the H3 cell
// stands in.
std::optional<GeoPoint> markerPosition(const IncomingPosition& position) {
  if (position.lat && position.lng) return GeoPoint{*position.lat, *position.lng};
  try {
    return WorldExplorerLogic::h3Center(position.h3Index);
  } catch (const std::exception&) {
    // Not hexadecimal, or hexadecimal naming no cell: the server's text, so no marker.
    return std::nullopt;
  }
}

QList<MapMarker> buildFriendMarkers(const QList<IncomingPosition>& positions,
                                    const std::optional<QDateTime>& serverTime,
                                    std::function<void(const QString&)> onTap) {
  QList<MapMarker> markers;
  for (const IncomingPosition& position : positions) {
    const std::optional<GeoPoint> place = markerPosition(position);
    if (!place) continue;
    const QString name = position.displayName();
    const QString presence = presenceLabel(position, serverTime);
    const QString text = name + QStringLiteral(" · ") + presence;
    MapMarker marker;
    // Made of the cell and the name, so the key changes when the friend moves to another cell.
    marker.key = QStringLiteral("friend:") + position.h3Index + u':' + name;
    marker.point = geo::LatLng{place->lat, place->lng};
    marker.size = QSize(kMarkerWidth, kMarkerHeight);
    // The view has no parent and no pointer to it is kept here, so whoever takes the markers must
    // own it. The callback and the text are captured by value because taps come after this
    // function has returned.
    marker.view = new FriendMarkerView(name, presence, [onTap, text] {
      if (onTap) onTap(text);
    });
    marker.accessibleName = text;
    markers << marker;
  }
  return markers;
}

}  // namespace friend_markers
