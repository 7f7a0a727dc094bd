#pragma once
// "The latest started request wins", for every holder that loads per key or per page (a game, a
// set, a session, one page of a list). A holder keeps one LatestRequest per kind of load; each
// load takes a ticket when it leaves and, after every wait, goes on only while its ticket is still
// the latest. A superseded load then writes nothing: no data, no error, no end of loading (the
// latest one ends that). `supersedeAll` (a clear at sign-out) drops every load still on its way.
//
// Each load that follows the rule is declared once, beside its holder:
// `ORVIK_LATEST_REQUEST_WINS(kHolderLoad, "Holder::load");`, and the test of overlapping loads
// holds a case for every name: a load added later without its case fails that test. A
// LatestRequest is made only from such a declaration, so no load can keep one unregistered; a load
// that counts its own tickets instead is found by the same test's reading of the sources.

#include <QtGlobal>
#include <vector>

// A registered load; made only by ORVIK_LATEST_REQUEST_WINS.
class LatestRequestLoad {
 public:
  const char* name() const noexcept { return _name; }

 private:
  friend LatestRequestLoad registerLatestRequestLoad(const char* name);
  explicit LatestRequestLoad(const char* name) noexcept : _name(name) {}
  const char* _name;
};

class LatestRequest {
 public:
  using Ticket = quint64;

  explicit LatestRequest(const LatestRequestLoad& load) noexcept : _load(load.name()) {}

  [[nodiscard]] Ticket start() noexcept { return ++_latest; }
  bool isLatest(Ticket ticket) const noexcept { return ticket == _latest; }
  void supersedeAll() noexcept { ++_latest; }
  const char* load() const noexcept { return _load; }

 private:
  const char* _load;
  Ticket _latest = 0;
};

// The names registered with ORVIK_LATEST_REQUEST_WINS, in registration order.
const std::vector<const char*>& latestRequestLoads();
LatestRequestLoad registerLatestRequestLoad(const char* name);

#define ORVIK_LATEST_REQUEST_WINS(variable, name) \
  [[maybe_unused]] inline const LatestRequestLoad variable = registerLatestRequestLoad(name)
