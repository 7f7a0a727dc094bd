// The box engine against SQLite (WAL, synchronous=NORMAL, one transaction per put and per batch)
// and LevelDB (default options, no sync) on the same workloads: single puts and batches of 100
// of 100-byte and 1 KB records, gets, opening a box of 100,000 records, and compaction. After the
// run it prints how many times faster the engine is than each of the others, and the engine's
// open throughput.
//
// The puts run twice. With keys:10000 they cycle over 10,000 keys, so every put after the first
// round supersedes a record, and the engine compacts its file (copying the 10,000 live records and
// forcing the copy to disk) about every 1,500 puts: that cost is in the figure. With keys:0 every
// put writes a new key, so nothing becomes obsolete and no compaction happens: the figure is the
// cost of the write alone. Those runs have a fixed number of iterations to bound the files.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "qorm/qorm.h"

namespace {

constexpr int kKeySpace = 10000;  // writes cycle over these keys, so files stay bounded

// The key of the i-th write: cycling over `space` keys, or a new one every time when it is 0.
std::int64_t keyOf(std::int64_t i, std::int64_t space) { return space == 0 ? i : i % space; }
constexpr int kOpenRecords = 100000;

std::string freshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("qorm-bench-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string payload(std::size_t size) { return std::string(size, 'r'); }

// ---- qorm ----

struct QormBox {
  explicit QormBox(const std::string& name) : dir(freshDir(name)) {
    store.init(dir);
    box = store.openBox<qorm::Value>(name);
  }
  ~QormBox() {
    box->close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  qorm::QormImpl store;
  std::shared_ptr<qorm::Box<qorm::Value>> box;
};

void QormPut(benchmark::State& state) {
  QormBox q("qorm_put");
  qorm::Value value(payload(static_cast<std::size_t>(state.range(0))));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) q.box->put(keyOf(i++, space), value);
  state.SetItemsProcessed(state.iterations());
}

void QormPutBatch(benchmark::State& state) {
  QormBox q("qorm_batch");
  qorm::Value value(payload(static_cast<std::size_t>(state.range(0))));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  std::vector<std::pair<qorm::Key, qorm::Value>> batch(100);
  for (auto _ : state) {
    for (auto& entry : batch) entry = {keyOf(i++, space), value};
    q.box->putAllValues(batch);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void QormGet(benchmark::State& state) {
  QormBox q("qorm_get");
  qorm::Value value(payload(100));
  std::vector<std::pair<qorm::Key, qorm::Value>> all;
  for (int i = 0; i < kKeySpace; ++i) all.emplace_back(i, value);
  q.box->putAllValues(all);
  std::mt19937 random(1);
  for (auto _ : state) {
    auto v = q.box->get(static_cast<std::int64_t>(random() % kKeySpace));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void QormOpen(benchmark::State& state) {
  auto dir = freshDir("qorm_open");
  std::uint64_t bytes = 0;
  {
    qorm::QormImpl store;
    store.init(dir);
    auto box = store.openBox<qorm::Value>("open");
    std::vector<std::pair<qorm::Key, qorm::Value>> batch;
    for (int i = 0; i < kOpenRecords; ++i) {
      batch.emplace_back(i, qorm::Value(payload(100)));
      if (batch.size() == 1000) {
        box->putAllValues(batch);
        batch.clear();
      }
    }
    box->close();
    bytes = std::filesystem::file_size(dir + "/open.qorm");
  }
  // Only the open is timed; tearing the 100,000 records down again is not (nor for the others).
  for (auto _ : state) {
    auto store = std::make_unique<qorm::QormImpl>();
    store->init(dir);
    auto box = store->openBox<qorm::Value>("open");
    benchmark::DoNotOptimize(box->length());
    state.PauseTiming();
    box->close();
    box.reset();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  std::filesystem::remove_all(dir);
}

// Compacting a box file in which every one of 100,000 records was written twice. Writes compact
// on their own once enough is obsolete, so the file is made once and copied into place for each
// round; loading it leaves the obsolete frames counted, and compact() rewrites the file.
void QormCompact(benchmark::State& state) {
  auto dir = freshDir("qorm_compact");
  auto garbage = dir + "/garbage.qorm";
  {
    qorm::QormImpl store;
    store.init(dir);
    auto box = store.openBox<qorm::Value>("make");
    std::vector<std::pair<qorm::Key, qorm::Value>> all;
    for (int i = 0; i < kOpenRecords; ++i) all.emplace_back(i, qorm::Value(payload(100)));
    box->putAllValues(all);
    box->close();
    auto once = std::filesystem::file_size(dir + "/make.qorm");
    std::filesystem::copy_file(dir + "/make.qorm", garbage);
    // The same frames again: the second copy supersedes the first.
    std::FILE* out = std::fopen(garbage.c_str(), "ab");
    std::FILE* in = std::fopen((dir + "/make.qorm").c_str(), "rb");
    std::vector<char> buffer(once);
    auto n = std::fread(buffer.data(), 1, once, in);
    std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(garbage, dir + "/box.qorm",
                               std::filesystem::copy_options::overwrite_existing);
    qorm::QormImpl store;
    store.init(dir);
    auto box = store.openBox<qorm::Value>("box");
    state.ResumeTiming();
    box->compact();
    state.PauseTiming();
    box->close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kOpenRecords);
  std::filesystem::remove_all(dir);
}

// ---- SQLite ----

struct Sqlite {
  explicit Sqlite(const std::string& name, bool fresh = true) : dir(fresh ? freshDir(name) : name) {
    sqlite3_open((dir + "/db.sqlite").c_str(), &db);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS kv (k INTEGER PRIMARY KEY, v BLOB)");
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "SELECT v FROM kv WHERE k = ?", -1, &get, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
  }
  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  void insert(std::int64_t key, const std::string& value) {
    sqlite3_bind_int64(put, 1, key);
    sqlite3_bind_blob(put, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_step(put);
    sqlite3_reset(put);
  }
  std::string dir;
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* get = nullptr;
};

void SqlitePut(benchmark::State& state) {
  Sqlite s("sqlite_put");
  auto value = payload(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    s.exec("BEGIN");
    s.insert(keyOf(i++, space), value);
    s.exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations());
}

void SqlitePutBatch(benchmark::State& state) {
  Sqlite s("sqlite_batch");
  auto value = payload(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    s.exec("BEGIN");
    for (int j = 0; j < 100; ++j) s.insert(keyOf(i++, space), value);
    s.exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void SqliteGet(benchmark::State& state) {
  Sqlite s("sqlite_get");
  auto value = payload(100);
  s.exec("BEGIN");
  for (int i = 0; i < kKeySpace; ++i) s.insert(i, value);
  s.exec("COMMIT");
  std::mt19937 random(1);
  for (auto _ : state) {
    sqlite3_bind_int64(s.get, 1, static_cast<std::int64_t>(random() % kKeySpace));
    sqlite3_step(s.get);
    std::string v(static_cast<const char*>(sqlite3_column_blob(s.get, 0)),
                  static_cast<std::size_t>(sqlite3_column_bytes(s.get, 0)));
    benchmark::DoNotOptimize(v);
    sqlite3_reset(s.get);
  }
  state.SetItemsProcessed(state.iterations());
}

// Opening = opening the database and reading every row, as the engine loads every record.
void SqliteOpen(benchmark::State& state) {
  auto dir = freshDir("sqlite_open");
  {
    Sqlite s(dir, false);
    auto value = payload(100);
    s.exec("BEGIN");
    for (int i = 0; i < kOpenRecords; ++i) s.insert(i, value);
    s.exec("COMMIT");
  }
  for (auto _ : state) {
    auto s = std::make_unique<Sqlite>(dir, false);
    sqlite3_stmt* all;
    sqlite3_prepare_v2(s->db, "SELECT k, v FROM kv", -1, &all, nullptr);
    auto rows = std::make_unique<std::map<std::int64_t, std::string>>();
    while (sqlite3_step(all) == SQLITE_ROW) {
      rows->emplace(sqlite3_column_int64(all, 0),
                    std::string(static_cast<const char*>(sqlite3_column_blob(all, 1)),
                                static_cast<std::size_t>(sqlite3_column_bytes(all, 1))));
    }
    sqlite3_finalize(all);
    benchmark::DoNotOptimize(rows->size());
    state.PauseTiming();
    rows.reset();
    s.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}

void SqliteCompact(benchmark::State& state) {
  Sqlite s("sqlite_compact");
  auto value = payload(100);
  for (auto _ : state) {
    state.PauseTiming();
    s.exec("BEGIN");
    for (int i = 0; i < kOpenRecords; ++i) s.insert(i, value);
    s.exec("COMMIT");
    state.ResumeTiming();
    s.exec("VACUUM");
  }
  state.SetItemsProcessed(state.iterations() * kOpenRecords);
}

// ---- LevelDB ----

struct Level {
  explicit Level(const std::string& name, bool fresh = true) : dir(fresh ? freshDir(name) : name) {
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* raw = nullptr;
    leveldb::DB::Open(options, dir + "/db", &raw);
    db.reset(raw);
  }
  static std::string key(std::int64_t k) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010lld", static_cast<long long>(k));
    return buffer;
  }
  std::string dir;
  std::unique_ptr<leveldb::DB> db;
};

void LevelDbPut(benchmark::State& state) {
  Level l("leveldb_put");
  auto value = payload(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) l.db->Put(leveldb::WriteOptions(), Level::key(keyOf(i++, space)), value);
  state.SetItemsProcessed(state.iterations());
}

void LevelDbPutBatch(benchmark::State& state) {
  Level l("leveldb_batch");
  auto value = payload(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    leveldb::WriteBatch batch;
    for (int j = 0; j < 100; ++j) batch.Put(Level::key(keyOf(i++, space)), value);
    l.db->Write(leveldb::WriteOptions(), &batch);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void LevelDbGet(benchmark::State& state) {
  Level l("leveldb_get");
  auto value = payload(100);
  for (int i = 0; i < kKeySpace; ++i) l.db->Put(leveldb::WriteOptions(), Level::key(i), value);
  std::mt19937 random(1);
  std::string v;
  for (auto _ : state) {
    l.db->Get(leveldb::ReadOptions(), Level::key(random() % kKeySpace), &v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

// Opening = opening the database and reading every entry.
void LevelDbOpen(benchmark::State& state) {
  auto dir = freshDir("leveldb_open");
  {
    Level l(dir, false);
    auto value = payload(100);
    for (int i = 0; i < kOpenRecords; ++i) l.db->Put(leveldb::WriteOptions(), Level::key(i), value);
  }
  for (auto _ : state) {
    auto l = std::make_unique<Level>(dir, false);
    auto rows = std::make_unique<std::map<std::string, std::string>>();
    std::unique_ptr<leveldb::Iterator> it(l->db->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      rows->emplace(it->key().ToString(), it->value().ToString());
    }
    benchmark::DoNotOptimize(rows->size());
    state.PauseTiming();
    it.reset();
    rows.reset();
    l.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}

void LevelDbCompact(benchmark::State& state) {
  Level l("leveldb_compact");
  auto value = payload(100);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kOpenRecords; ++i) l.db->Put(leveldb::WriteOptions(), Level::key(i), value);
    state.ResumeTiming();
    l.db->CompactRange(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kOpenRecords);
}

// Record sizes 100 and 1,024 bytes; keys cycling over 10,000 (compaction in the mix) or all new.
void cyclingKeys(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bytes", "keys"})->Args({100, kKeySpace})->Args({1024, kKeySpace});
}
void newKeys(benchmark::internal::Benchmark* b, int iterations) {
  b->ArgNames({"bytes", "keys"})->Args({100, 0})->Args({1024, 0})->Iterations(iterations);
}
void newKeysSingle(benchmark::internal::Benchmark* b) { newKeys(b, 50000); }
void newKeysBatch(benchmark::internal::Benchmark* b) { newKeys(b, 500); }

BENCHMARK(QormPut)->Apply(cyclingKeys)->Apply(newKeysSingle);
BENCHMARK(SqlitePut)->Apply(cyclingKeys)->Apply(newKeysSingle);
BENCHMARK(LevelDbPut)->Apply(cyclingKeys)->Apply(newKeysSingle);
BENCHMARK(QormPutBatch)->Apply(cyclingKeys)->Apply(newKeysBatch);
BENCHMARK(SqlitePutBatch)->Apply(cyclingKeys)->Apply(newKeysBatch);
BENCHMARK(LevelDbPutBatch)->Apply(cyclingKeys)->Apply(newKeysBatch);
BENCHMARK(QormGet);
BENCHMARK(SqliteGet);
BENCHMARK(LevelDbGet);
BENCHMARK(QormOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelDbOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(QormCompact)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SqliteCompact)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LevelDbCompact)->Unit(benchmark::kMillisecond)->Iterations(5);

// Remembers each run's time per iteration, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      _times[run.benchmark_name()] = run.GetAdjustedRealTime();
      if (run.benchmark_name().rfind("QormOpen", 0) == 0 && run.counters.count("bytes_per_second")) {
        _openMBs = run.counters.at("bytes_per_second") / 1e6;
      }
    }
  }

  void printRatios() const {
    std::printf("\nqorm is N times as fast (time of the other / time of qorm):\n");
    std::printf("%-40s %12s %12s\n", "workload", "vs SQLite", "vs LevelDB");
    for (const auto& [name, time] : _times) {
      if (name.rfind("Qorm", 0) != 0) continue;
      auto rest = name.substr(4);
      auto other = [&](const std::string& prefix) {
        auto it = _times.find(prefix + rest);
        return it == _times.end() ? 0.0 : it->second / time;
      };
      std::printf("%-40s %12.2f %12.2f\n", rest.c_str(), other("Sqlite"), other("LevelDb"));
    }
    if (_openMBs > 0) std::printf("\nqorm open (replay): %.0f MB/s\n", _openMBs);
  }

 private:
  std::map<std::string, double> _times;
  double _openMBs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
