#include "services/watch/wear_bridge.h"

PeerTrackingStatusValue& WearBridge::peerTrackingStatus() {
  // Lives until exit with the process, like the bridge itself.
  static PeerTrackingStatusValue* value = new PeerTrackingStatusValue();
  return *value;
}
