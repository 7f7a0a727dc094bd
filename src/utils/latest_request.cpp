/*
 * Collects the names of declared loads in one process-wide list.
 */
#include "utils/latest_request.h"

namespace {

std::vector<const char*>& registeredLatestRequestLoads() {
  // Built on first call, so registrations during static initialization find it ready.
  static std::vector<const char*> names;
  return names;
}

}  // namespace

const std::vector<const char*>& latestRequestLoads() { return registeredLatestRequestLoads(); }

LatestRequestLoad registerLatestRequestLoad(const char* name) {
  registeredLatestRequestLoads().push_back(name);
  return LatestRequestLoad(name);
}
