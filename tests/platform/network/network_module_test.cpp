// The network module as the application reaches it (the library next to the binary): an owner may
// drop a reply or a WebSocket inside one of its own events, and a reply whose network goes first
// ends as gone instead of leaving its waiter hanging.

#include "platform/network/network_module.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

#include "platform/network/network_module_loader.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"

namespace {

using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

net::Request getOf(const QString& url) {
  net::Request request;
  request.url = QUrl(url);
  return request;
}

TEST(NetworkModule, AReplyDroppedInsideItsOwnEventSendsNoMore) {
  ScriptedServer server;
  ScriptedReply streamed = ScriptedReply::text(200, QByteArray(64 * 1024, 'x'));
  // 64 KiB in parts of 4 KiB makes 16, so when the reply is dropped at the first part, most of the
  // body is still to come and could raise further events.
  streamed.chunkBytes = 4096;
  server.on("GET", QStringLiteral("/file"), streamed);
  server.on("GET", QStringLiteral("/small"), ScriptedReply::text(200, "done"));
  std::unique_ptr<net::Network> network = networkModule().createNetwork();

  struct Case {
    const char* name;
    const char* path;
    bool dropOnRead;  // else on finished
  };
  for (const Case& c :
       {Case{"on its first part", "/file", true}, Case{"when it finished", "/small", false}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<net::Reply> reply;
    int eventsAfterDrop = 0;
    bool dropped = false;
    // The first call destroys the reply from inside its own handler; a later call only counts,
    // because it means that an event arrived after the drop.
    const auto drop = [&] {
      if (dropped) {
        ++eventsAfterDrop;
        return;
      }
      dropped = true;
      reply.reset();
    };
    net::Reply::Events events;
    events.readyRead = [&] {
      if (c.dropOnRead) drop();
    };
    events.finished = [&] {
      // In the first case finished must not do the dropping, but once the reply is dropped it
      // counts as a late event.
      if (!c.dropOnRead || dropped) drop();
    };
    // The handlers are expected to run from the event loop, after this assignment. One that ran
    // inside send() would reset a pointer still empty, and the reply stored afterwards would fail
    // the check below.
    reply = network->send(getOf(server.baseUrl() + QString::fromLatin1(c.path)), events);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dropped; }));
    // Keeps the event loop turning so that a late event has time to show itself.
    QTest::qWait(100);
    EXPECT_FALSE(reply);
    EXPECT_EQ(eventsAfterDrop, 0);
  }
}

TEST(NetworkModule, AReplyWhoseNetworkGoesFirstEndsAsGone) {
  ScriptedServer server;
  ScriptedReply held = ScriptedReply::text(200, "late");
  held.never = true;
  server.on("GET", QStringLiteral("/held"), held);
  std::unique_ptr<net::Network> network = networkModule().createNetwork();
  int finished = 0;
  net::Reply::Events events;
  events.finished = [&] { ++finished; };
  std::unique_ptr<net::Reply> reply =
      network->send(getOf(server.baseUrl() + QStringLiteral("/held")), events);
  // The request must have reached the server before the network goes, so that a reply in flight is
  // what gets cut off.
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return server.count("GET", QStringLiteral("/held")) == 1; }));
  network.reset();
  EXPECT_GE(finished, 1);
  EXPECT_TRUE(reply->isGone());
  EXPECT_TRUE(reply->isFinished());
  // No response ever came, so there is no HTTP status to report.
  EXPECT_EQ(reply->status(), 0);
  EXPECT_TRUE(reply->readAll().isEmpty());
  reply.reset();  // after its network: nothing left to abort
}

TEST(NetworkModule, AWebSocketDroppedWhenItClosesTellsItOnce) {
  // A port nothing listens on: the opening fails.
  QTcpServer probe;
  // With no port named, the system picks a free one; closing the probe then leaves that port
  // without a listener.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();

  std::unique_ptr<net::WebSocket> socket;
  int closed = 0;
  int opened = 0;
  net::WebSocket::Events events;
  events.opened = [&] { ++opened; };
  events.closed = [&] {
    ++closed;
    // Destroys the socket inside its own closed handler. A second closed event would raise the
    // count to 2 during the wait below.
    socket.reset();
  };
  socket = networkModule().createWebSocket(events);
  socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/chat").arg(port)));
  ASSERT_TRUE(testing_support::waitUntil([&] { return closed > 0; }));
  QTest::qWait(100);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(socket);
}

}  // namespace
