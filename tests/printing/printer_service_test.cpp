/*
 * Exercises the printer service over its two routes: label programs over TCP to a real server on
 * the loopback, and receipts over a fake Bluetooth channel that logs its calls. Labels get a new
 * connection each, so those tests look at what every connection received and how it ended.
 * Receipts keep one connection open, so those tests look at the order of connects, disconnects and
 * writes. Failures are compared by the message the exception carries, as both helpers turn it into
 * text.
 */
#include "printing/printer_service.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/bluetooth/fake_bluetooth_printer_channel.h"
#include "printing/printer_exception.h"
#include "support/run_task.h"
#include "support/wait_until.h"

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// A label printer on the loopback: records what each connection sent and whether it ended.
class CaptureServer : public QObject {
 public:
  struct Connection {
    QByteArray data;
    bool ended = false;
  };

  CaptureServer() {
    // Port 0 lets the system choose a free port, which the tests then read through port().
    EXPECT_TRUE(_server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // The handlers keep an index and not a reference, because a later push_back may move the
        // vector's elements.
        const int index = static_cast<int>(connections.size());
        connections.push_back({});
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
          connections[index].data += socket->readAll();
          if (resetOnFirstBytes) {
            // Unread data and a zero linger: the close is a reset.
            const linger hard{1, 0};
            setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                       sizeof hard);
            socket->abort();
          }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
          // Collects whatever is still buffered when the connection ends, so data is complete once
          // ended is true.
          connections[index].data += socket->readAll();
          connections[index].ended = true;
          socket->deleteLater();
        });
      }
    });
  }

  int port() const { return _server.serverPort(); }

  std::vector<Connection> connections;
  // Has to be set before the send, as it is read when the first bytes arrive.
  bool resetOnFirstBytes = false;

 private:
  QTcpServer _server;
};

// Gives back the exception's message. If nothing is thrown, it returns a text that matches no
// expected message, so a missing failure shows up in the comparison.
QString sendFailure(PrinterService& service, const QByteArray& bytes, int port) {
  try {
    runTask(service.sendLabelBytes(bytes, QStringLiteral("127.0.0.1"), port));
  } catch (const PrinterException& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no failure)");
}

// Every label failure begins with the address and the port as they were requested, and the reason
// follows the dash.
QString labelPrefix(int port) {
  return QStringLiteral("PrinterException: Nelze se připojit ke štítkové tiskárně 127.0.0.1:%1 — ")
      .arg(port);
}

TEST(PrinterServiceLabels, EveryLabelHasItsOwnConnection) {
  CaptureServer printer;
  PrinterService service(std::make_shared<FakeBluetoothPrinterChannel>());
  runTask(service.sendLabelBytes("^XA\n^XZ\n", QStringLiteral("127.0.0.1"), printer.port()));
  // This size is meant to need more than one read on the other side. A service that closed before
  // everything was written would lose the tail.
  runTask(
      service.sendLabelBytes(QByteArray(200000, 'x'), QStringLiteral("127.0.0.1"), printer.port()));
  // The send may finish before the server has read to the end, so the data is compared only after
  // both connections have ended.
  ASSERT_TRUE(waitUntil([&] {
    return printer.connections.size() == 2 && printer.connections[0].ended &&
           printer.connections[1].ended;
  }));
  EXPECT_EQ(printer.connections[0].data, QByteArray("^XA\n^XZ\n"));
  EXPECT_EQ(printer.connections[1].data, QByteArray(200000, 'x'));
}

TEST(PrinterServiceLabels, ConnectionFailuresNameThePrinter) {
  // The 300 ms limit keeps the hanging attempt further down short.
  PrinterService service(std::make_shared<FakeBluetoothPrinterChannel>(),
                         std::chrono::milliseconds(300));
  int closedPort = 0;
  {
    // Listening briefly and closing again yields a port number on which nobody answers, so the
    // attempt is refused at once.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    closedPort = gone.serverPort();
  }
  EXPECT_EQ(sendFailure(service, "x", closedPort), labelPrefix(closedPort) + "Connection refused");

  // A listener that never accepts, its queue already full: the connection attempt hangs.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still zero, so the system picks one, and it has to be read back
  // before anyone can connect to it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int stuckPort = ntohs(address.sin_port);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    // The fillers are non-blocking, because the ones that no longer fit into the queue would
    // otherwise hold up the test itself.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(filler, F_SETFL, O_NONBLOCK);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  // Leaves the fillers time to occupy the queue before the service tries to connect.
  QTest::qWait(50);
  EXPECT_EQ(sendFailure(service, "x", stuckPort),
            labelPrefix(stuckPort) + "Socket operation timed out");
  for (const int filler : fillers) ::close(filler);
  ::close(fd);
}

TEST(PrinterServiceLabels, ResetWhileWritingFails) {
  CaptureServer printer;
  printer.resetOnFirstBytes = true;
  PrinterService service(std::make_shared<FakeBluetoothPrinterChannel>());
  // 64 MiB is far more than socket buffers normally hold, so the service is still writing when the
  // reset comes. A small label could already be handed to the system completely and appear to
  // succeed.
  const QString failure = sendFailure(service, QByteArray(64 * 1024 * 1024, 'z'), printer.port());
  EXPECT_TRUE(failure.startsWith(labelPrefix(printer.port()))) << failure.toStdString();
  // Some reason must follow the prefix, but its wording is left open, since it depends on how the
  // reset is noticed.
  EXPECT_GT(failure.size(), labelPrefix(printer.port()).size());
}

TEST(PrinterServiceLabels, PortOutsideTheRangeIsNotTried) {
  CaptureServer printer;
  PrinterService service(std::make_shared<FakeBluetoothPrinterChannel>());
  // Cut to 16 bits this port would be the capture server's.
  const int wrapped = printer.port() + 65536;
  EXPECT_EQ(sendFailure(service, "x", wrapped), labelPrefix(wrapped) + "neplatné číslo portu");
  EXPECT_EQ(sendFailure(service, "x", 0), labelPrefix(0) + "neplatné číslo portu");
  QTest::qWait(50);
  // The message alone would not prove that no attempt was made, so the server must have seen no
  // connection either.
  EXPECT_TRUE(printer.connections.empty());
}

// Each test gets a new channel and a new service, so the call log starts empty and no connection
// is carried over.
class PrinterServiceReceipts : public ::testing::Test {
 protected:
  // Has to stay above the service: members are initialised in the order of declaration, and the
  // service is built from this pointer.
  std::shared_ptr<FakeBluetoothPrinterChannel> channel =
      std::make_shared<FakeBluetoothPrinterChannel>();
  PrinterService service{channel};

  QString receiptFailure(const QByteArray& bytes, const QString& address) {
    try {
      runTask(service.sendReceiptBytes(bytes, address));
    } catch (const PrinterException& error) {
      return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no failure)");
  }
};

TEST_F(PrinterServiceReceipts, ConnectsOnlyWhenNeededAndKeepsTheConnection) {
  channel->reachable = {QStringLiteral("AA:01"), QStringLiteral("BB:02")};
  runTask(service.sendReceiptBytes("one", QStringLiteral("AA:01")));
  runTask(service.sendReceiptBytes("two!", QStringLiteral("AA:01")));
  // The second receipt finds the right printer connected and goes straight to writing. The numbers
  // are the byte counts, 3 for "one" and 4 for "two!".
  EXPECT_EQ(channel->calls, QStringList({"connect AA:01", "write 3", "write 4"}));
  EXPECT_EQ(channel->connectedAddress(), QStringLiteral("AA:01"));

  // Another printer was chosen: the receipt goes to it, not to the one still connected.
  runTask(service.sendReceiptBytes("three", QStringLiteral("BB:02")));
  // Skips the three calls checked above. The old connection has to be ended before the new one is
  // opened.
  EXPECT_EQ(channel->calls.mid(3), QStringList({"disconnect", "connect BB:02", "write 5"}));
  ASSERT_EQ(channel->written.size(), 3);
  EXPECT_EQ(channel->written[2], std::make_pair(QStringLiteral("BB:02"), QByteArray("three")));
}

TEST_F(PrinterServiceReceipts, Failures) {
  EXPECT_EQ(receiptFailure("x", QStringLiteral("CC:03")),
            QStringLiteral("PrinterException: Nelze se připojit k BT tiskárně (CC:03)"));
  // After a failed connect no write may follow, or the log would show a second entry.
  EXPECT_EQ(channel->calls, QStringList({"connect CC:03"}));

  channel->reachable = {QStringLiteral("CC:03")};
  // The connection now succeeds and the write is refused, which has to give a different message,
  // without the address.
  channel->acceptWrites = false;
  EXPECT_EQ(receiptFailure("x", QStringLiteral("CC:03")),
            QStringLiteral("PrinterException: Tisk selhal — BT zápis neúspěšný"));
}

TEST_F(PrinterServiceReceipts, OneSendAtATime) {
  channel->reachable = {QStringLiteral("AA:01")};
  // Keeps the first write unfinished, so that the second send starts while the first is still
  // under way.
  channel->hold = true;
  bool firstDone = false;
  bool secondDone = false;
  // The coroutine reads its captures through the lambda object, so the lambda has to live until
  // the coroutine is done. Calling a temporary lambda here would leave them dangling.
  auto first = [&]() -> QCoro::Task<void> {
    co_await service.sendReceiptBytes("first", QStringLiteral("AA:01"));
    firstDone = true;
  };
  auto second = [&]() -> QCoro::Task<void> {
    co_await service.sendReceiptBytes("second", QStringLiteral("AA:01"));
    secondDone = true;
  };
  // A QCoro task starts running when it is called, so the first send is already waiting in its
  // write when the second begins. Both are kept in variables and finished by the wait below.
  QCoro::Task<void> a = first();
  QCoro::Task<void> b = second();
  QTest::qWait(20);
  // The second send has not touched the channel yet, neither with a connect nor with a write.
  EXPECT_EQ(channel->calls, QStringList({"connect AA:01", "write 5"}));
  // Cleared before the release, so that the second write is not held in its turn.
  channel->hold = false;
  channel->release();
  ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
  // The second receipt goes out after the first has finished and uses the connection it left open,
  // so there is still a single connect.
  EXPECT_EQ(channel->calls, QStringList({"connect AA:01", "write 5", "write 6"}));
}

}  // namespace
