// One server, one key: spellings of the same server meet, neighbours on one host stay apart.

#include <gtest/gtest.h>

#include "config/server_origin.h"

namespace {

// Keys are compared only with each other, never with a literal, so their format may change as long
// as equal servers stay equal.
TEST(ServerOriginKeyTest, SpellingsOfOneServerMeetAndNeighboursOnOneHostStayApart) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Letter case, a default port and a trailing slash make no difference, while scheme, port and
  // path do. An address without a scheme counts as http.
  const Case cases[] = {
      {"https://Camp.Example", "https://camp.example:443/", true},
      {"HTTP://camp.example:80", "http://camp.example", true},
      {"https://camp.example/orvik/", "https://camp.example/orvik", true},
      {"http://127.0.0.1:8001", "http://127.0.0.1:8002", false},
      {"http://camp.example", "https://camp.example", false},
      {"https://camp.example/a", "https://camp.example/b", false},
      {"127.0.0.1:8765", "http://127.0.0.1:8765/", true},
      {"not a server", "https://camp.example", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(
        serverOriginKey(QString::fromLatin1(c.a)) == serverOriginKey(QString::fromLatin1(c.b)),
        c.same);
  }
}

}  // namespace
