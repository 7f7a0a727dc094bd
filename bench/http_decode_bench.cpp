// Where the HTTP client stops decoding answers on the window's thread: the parse of a list answer
// of each size (and the freeing of its value) beside the yardstick, one hand-off of work to the
// global pool and back to the event loop as the client does it (QtConcurrent::run, co_await on the
// future), measured in the same run.
//
// A body below HttpClient::kDecodeOffThreadBytes is parsed where its answer arrives. Aims at that
// size: the parse costs at least five hand-offs (a worker would add at most a fifth to the answer's
// time), and it holds the window at most 2 ms (a fiftieth of the 100 ms a click may wait). Each
// figure is the median of its rounds. Beside them, the debug line the endpoints write of an answer
// (ApiService::_shortDebugData): it writes out only the start of a large one, so it costs the
// window next to nothing whatever the size, beside the whole text of the answer it once wrote.
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/http/http_client.h"
#include "services/api/api_service.h"
#include "utils/json.h"

namespace {

constexpr int kHandOffs = 2000;
constexpr int kRounds = 7;

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A list answer of at least `bytes` bytes, rows as the server sends them.
QByteArray listAnswer(qsizetype bytes) {
  Json rows = Json::array();
  for (qsizetype size = 0; size < bytes;) {
    Json row{{"nId", rows.size()},
             {"sName", "Tábor " + std::to_string(rows.size())},
             {"dCreated", "2024-07-01T10:00:00Z"},
             {"fScore", 2.5}};
    size += json::dump(row).size() + 1;
    rows.push_back(std::move(row));
  }
  return json::dump(Json{{"data", std::move(rows)}});
}

QCoro::Task<void> handOffs(int count) {
  for (int n = 0; n < count; ++n) {
    QFuture<void> done = QtConcurrent::run([] {});
    co_await done;
  }
}

// Microseconds per hand-off.
double handOffMicroseconds() {
  QEventLoop loop;
  bool finished = false;
  QElapsedTimer clock;
  clock.start();
  auto run = [&]() -> QCoro::Task<void> {
    co_await handOffs(kHandOffs);
    finished = true;
    loop.quit();
  };
  QCoro::Task<void> task = run();
  if (!finished) loop.exec();
  return double(clock.nsecsElapsed()) / 1e3 / kHandOffs;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  handOffMicroseconds();  // the pool's threads are started
  std::vector<double> handOff;
  for (int round = 0; round < kRounds; ++round) handOff.push_back(handOffMicroseconds());
  const double yardstick = medianOf(handOff);
  std::printf("hand-off to the pool and back: %.1f us (median of %d rounds of %d)\n", yardstick,
              kRounds, kHandOffs);
  std::printf("%10s %12s %12s %14s %14s %14s %14s\n", "body KiB", "parse us", "free us",
              "parse/hand-off", "of 100 ms", "debug line us", "whole text us");

  const qsizetype threshold = http::HttpClient::kDecodeOffThreadBytes;
  for (const qsizetype bytes :
       {qsizetype(4) << 10, qsizetype(16) << 10, threshold / 2, threshold, qsizetype(256) << 10,
        qsizetype(1) << 20, qsizetype(4) << 20, qsizetype(32) << 20}) {
    const QByteArray body = listAnswer(bytes);
    const int repeats = std::max(1, int((qsizetype(8) << 20) / body.size()));
    std::vector<double> parse;
    std::vector<double> release;
    std::vector<double> line;
    std::vector<double> whole;
    const Json sample = *json::parse(body);
    // The lines first: right after thousands of values are freed, the allocator's own tidying
    // would be counted to whatever allocates next.
    for (int round = 0; round < kRounds; ++round) {
      QElapsedTimer clock;
      clock.start();
      const QString text = ApiService::_shortDebugData(sample);
      line.push_back(double(clock.nsecsElapsed()) / 1e3);
      clock.restart();
      const QString wholeText = QString::fromUtf8(json::dump(sample));
      whole.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    for (int round = 0; round < kRounds; ++round) {
      std::vector<Json> values(repeats);
      QElapsedTimer clock;
      clock.start();
      for (int n = 0; n < repeats; ++n) values[n] = *json::parse(body);
      parse.push_back(double(clock.nsecsElapsed()) / 1e3 / repeats);
      clock.restart();
      values.clear();
      release.push_back(double(clock.nsecsElapsed()) / 1e3 / repeats);
    }
    const double parseUs = medianOf(parse);
    std::printf("%10lld %12.1f %12.1f %14.1f %13.2f%% %14.1f %14.1f%s\n",
                static_cast<long long>(body.size() >> 10), parseUs, medianOf(release),
                parseUs / yardstick, parseUs / 1000.0, medianOf(line), medianOf(whole),
                bytes == threshold ? "   <- decoded on a worker from here" : "");
  }
  return 0;
}
