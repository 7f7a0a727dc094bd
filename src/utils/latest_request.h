#pragma once
// "The latest started request wins", for every holder that loads per key or per page (a game, a
// set, a session, one page of a list). A holder keeps one LatestRequest per kind of load; each
// load takes a ticket when it leaves and, after every wait, goes on only while its ticket is still
// the latest. A superseded load then writes nothing: no data, no error, no end of loading (the
// latest one ends that). `supersedeAll` (a clear at sign-out) drops every load still on its way.
//
// Each load that follows the rule is named once where its holder is defined,
// `ORVIK_LATEST_REQUEST_WINS("Holder::load");`, and the test of overlapping loads holds a case for
// every name: a load added later without its case fails that test.

#include <QtGlobal>
#include <vector>

class LatestRequest {
 public:
  using Ticket = quint64;

  [[nodiscard]] Ticket start() noexcept { return ++_latest; }
  bool isLatest(Ticket ticket) const noexcept { return ticket == _latest; }
  void supersedeAll() noexcept { ++_latest; }

 private:
  Ticket _latest = 0;
};

// The names registered with ORVIK_LATEST_REQUEST_WINS, in registration order.
const std::vector<const char*>& latestRequestLoads();
bool registerLatestRequestLoad(const char* name);

#define ORVIK_LATEST_REQUEST_CONCAT_(a, b) a##b
#define ORVIK_LATEST_REQUEST_CONCAT(a, b) ORVIK_LATEST_REQUEST_CONCAT_(a, b)
#define ORVIK_LATEST_REQUEST_WINS(name)                           \
  [[maybe_unused]] static const bool ORVIK_LATEST_REQUEST_CONCAT( \
      kLatestRequestWins_, __COUNTER__) = registerLatestRequestLoad(name)
