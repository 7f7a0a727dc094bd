/*
 * Checks what the debugging side of the store reports: the events it sends, its answers to method
 * calls and the same calls made over a Unix socket. Two of the tests share the process-wide
 * DebugService, one through call() and EventLog and the other through a socket server that the
 * test itself has to poll. Boxes announce themselves on opening and closing, but changes are
 * reported only after the boxes have been listed, so the order of the steps matters. Values travel
 * as arrays of their encoded bytes, which the tests compare exactly.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "qorm/connect/debug_service.h"
#include "qorm/connect/inspector_socket.h"
#include "qorm/connect/qorm_connect.h"
#include "qorm_test_support.h"

namespace qorm::test {
namespace {

// The listener keeps a pointer to this object, so a log must not be copied or moved while
// registered. Payloads are kept as JSON text to allow plain string comparison.
struct EventLog {
  EventLog() {
    id = DebugService::instance().addEventListener(
        [this](const std::string& name, const JsonValue& payload) {
          events.emplace_back(name, payload.dump());
        });
  }
  // The service outlives the log, so without this a later event would write into a destroyed
  // vector.
  ~EventLog() { DebugService::instance().removeEventListener(id); }
  int id;
  std::vector<std::pair<std::string, std::string>> events;
};

// args is itself JSON text, passed as one string parameter and left out when empty. The reply must
// have a "result" member, which is copied out before the parsed reply goes away.
JsonValue call(const std::string& method, const std::string& args = "") {
  DebugService::Parameters params;
  if (!args.empty()) params["args"] = args;
  return JsonValue::parse(DebugService::instance().call(method, params)).find("result")[0];
}

// A record that holds any value, so records can nest in records.
struct Wrap {
  Value inner;
};
class WrapAdapter : public TypeAdapter<Wrap> {
 public:
  int typeId() const override { return 1; }
  std::shared_ptr<Wrap> read(BinaryReader& reader) const override {
    return std::make_shared<Wrap>(Wrap{reader.read()});
  }
  // Hands the inner value back to the same writer, which lets one depth count run through nested
  // records.
  void write(BinaryWriter& writer, const Wrap& wrap) const override { writer.write(wrap.inner); }
};

TEST(Inspector, TheNestingBoundHoldsAcrossNestedRecords) {
  StoreFixture f;
  f.store->registerAdapter(WrapAdapter());
  // Each level adds a list and a record, so n levels nest 2n deep. With a bound of 100, 49 levels
  // reach 98 and pass, while 51 reach 102 and throw. A count restarted in each record would miss
  // this.
  auto wrapped = [](int levels) {
    Value value;
    for (int i = 0; i < levels; ++i) value = Value(std::make_shared<Wrap>(Wrap{List{value}}));
    return value;
  };
  EXPECT_NO_THROW(QormConnect::writeValue(*f.store, wrapped(kMaxValueDepth / 2 - 1)));
  EXPECT_THROW(QormConnect::writeValue(*f.store, wrapped(kMaxValueDepth / 2 + 1)), QormError);
}

TEST(Inspector, ListsBoxesServesFramesAndFollowsChanges) {
  StoreFixture f;
  // Created before the boxes to catch their registration, and destroyed before the store, so it is
  // gone when the fixture is torn down.
  EventLog log;
  auto notes = f.store->openBox<Note>("notes");
  auto plain = f.store->openBox<Value>("plain");
  plain->put(1, Value("before listing"));
  EXPECT_EQ(log.events.size(), 2u) << "two registrations, no box event yet";
  EXPECT_EQ(log.events[0].first, "ext.qorm.boxRegistered");
  EXPECT_EQ(log.events[0].second, "{\"name\":\"notes\"}");

  // This call also turns on change events: the put before it sent none, while the put and the
  // delete after it send one each, which brings the log from 2 to 4.
  EXPECT_EQ(call("ext.qorm.listBoxes").dump(), "[\"notes\",\"plain\"]");
  plain->put(2, Value(true));
  plain->deleteKey(1);
  ASSERT_EQ(log.events.size(), 4u);
  EXPECT_EQ(
      log.events[2].second,
      "{\"box\":\"plain\",\"frame\":{\"key\":2,\"value\":[3,1],\"lazy\":false,\"deleted\":false}}");
  EXPECT_EQ(log.events[3].first, "ext.qorm.boxEvent");
  EXPECT_NE(log.events[3].second.find("\"deleted\":true"), std::string::npos);

  EXPECT_EQ(call("ext.qorm.getBoxFrames", "{\"name\":\"plain\"}").dump(),
            "[{\"key\":2,\"value\":[3,1],\"lazy\":false,\"deleted\":false}]");
  EXPECT_EQ(call("ext.qorm.getBoxFrames", "{\"name\":\"missing\"}").dump(), "[]");
  EXPECT_TRUE(call("ext.qorm.loadValue", "{\"name\":\"missing\",\"key\":1}").isNull());
  // A key that is absent from an open box gives the single byte 0, unlike an unknown box, which
  // gives JSON null.
  EXPECT_EQ(call("ext.qorm.loadValue", "{\"name\":\"plain\",\"key\":9}").dump(), "[0]");

  // A record: stored id 32, flag 0, the length of its encoding, then the encoding.
  notes->put("n", Note::make("a", 1));
  auto raw = call("ext.qorm.loadValue", "{\"name\":\"notes\",\"key\":\"n\"}");
  std::vector<std::int64_t> bytes;
  for (const auto& b : raw.asArray()) bytes.push_back(b.asInt());
  // The length 18 counts what follows its own four bytes: 24 bytes in all, less 6. The last eight
  // are the number 1 as a little-endian double, ending in 0xF0, 0x3F.
  std::vector<std::int64_t> expected = {32, 0,   18, 0, 0, 0, 2, 0, 4, 1, 0,    0,
                                        0,  'a', 1,  1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(bytes, expected);

  plain->close();
  EXPECT_EQ(log.events.back().first, "ext.qorm.boxUnregistered");
  EXPECT_EQ(call("ext.qorm.listBoxes").dump(), "[\"notes\"]");
  EXPECT_THROW(call("ext.qorm.loadValue", "not json"), JsonError);
}

#ifndef NDEBUG
TEST(Inspector, SocketSpeaksJsonLines) {
  StoreFixture f;
  auto box = f.store->openBox<Value>("sock");
  box->put(1, Value(1));
  InspectorSocket server(f.dir.file("inspector.sock"));
  int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, server.path().c_str());
  // Connecting works before the first poll because the system queues the connection on the
  // listening socket.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Both requests go out in one write, so the server has to split them at the newlines. The quotes
  // in args are escaped twice, being JSON text inside a JSON string.
  std::string request =
      "{\"id\":7,\"method\":\"ext.qorm.getBoxFrames\",\"params\":{\"args\":\"{\\\"name\\\":"
      "\\\"sock\\\"}\"}}\n"
      "{\"id\":8,\"method\":\"nope\"}\n";
  ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string received;
  // Server and client take turns on one thread. The loop ends after two reply lines or 200 rounds,
  // so a silent server fails the checks below instead of hanging the test.
  for (int i = 0; i < 200 && std::count(received.begin(), received.end(), '\n') < 2; ++i) {
    server.poll();
    char buffer[1024];
    // A blocking read would stop the very thread that has to call poll for a reply to be sent.
    auto n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
      received.append(buffer, static_cast<std::size_t>(n));
    else
      ::usleep(1000);
  }
  EXPECT_EQ(received.substr(0, received.find('\n')),
            "{\"id\":7,\"result\":[{\"key\":1,\"value\":[1,0,0,0,0,0,0,240,63],\"lazy\":false,"
            "\"deleted\":false}]}");
  // An unknown method gets an error under its own id, after the first request has been answered
  // normally.
  EXPECT_NE(received.find("{\"id\":8,\"error\":\"Unknown method: nope\"}"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(server.path().c_str(), &st), 0);
  // The mask keeps the group and other bits: mode 0600 gives 0, while 0755 would leave 055.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "only the owner may reach the socket";
  ::close(client);
}
#endif

}  // namespace
}  // namespace qorm::test
