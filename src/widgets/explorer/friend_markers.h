#pragma once
// What the explorer map draws of the positions others share with the user: a marker per person
// (a coloured label box with the name and the presence, over a location pin) and the presence
// label itself; and whether the banner of a watch recording a walk is shown.
//
// Presence: whole minutes from the person's last sync to the server's time of the answer, cut
// towards zero: below 3 "online", below 60 "<n> min", else "offline"; a last sync after the
// server's time is "online", a missing one (or a missing server time) "offline". A marker stands
// on the shared position when both coordinates came, else on the centre of the person's cell; a
// cell that does not read gives no marker.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "game_logic/world_explorer_logic.h"
#include "models/incoming_position.h"
#include "widgets/map/map_view.h"

namespace friend_markers {

inline constexpr int kMarkerWidth = 56;
inline constexpr int kMarkerHeight = 64;

QString presenceLabel(const IncomingPosition& position, const std::optional<QDateTime>& serverTime);
// Material green 600 while "online", orange 700 otherwise.
QColor markerColor(const QString& presence);
std::optional<GeoPoint> markerPosition(const IncomingPosition& position);
// One marker per position that has a place; a tap hands "<name> · <presence>" to `onTap`.
QList<MapMarker> buildFriendMarkers(const QList<IncomingPosition>& positions,
                                    const std::optional<QDateTime>& serverTime,
                                    std::function<void(const QString&)> onTap);

}  // namespace friend_markers

// The map screen's peer-tracking banner: shown while the watch records unless the user closed it;
// closing lasts until the recording stops, so the next one shows it again.
class PeerTrackingBannerState {
 public:
  bool shown(bool peerTrackingActive) {
    if (!peerTrackingActive) _dismissed = false;
    return peerTrackingActive && !_dismissed;
  }
  void dismiss() { _dismissed = true; }

 private:
  bool _dismissed = false;
};
