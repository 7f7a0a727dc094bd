#pragma once
// The world explorer's recorded trails and waypoints on this device.
//
// So far only the construction exists; it holds nothing yet.

class ExplorerTrailService {
 public:
  ExplorerTrailService() = default;
};
