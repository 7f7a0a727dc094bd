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
//
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a shared
// machine: the ratios are then those of the medians, with the engines' runs interleaved.
//
// The open figures of the benchmark loop are taken in a warm process (allocator and page tables
// already grown by earlier runs). After the loop, each engine's database of 100,000 records is
// opened again in a fresh process, as the application opens its boxes at start-up: the child
// process times the open (elapsed and processor time) and reads its resident memory from
// /proc/self/status before, once the database is open and once every record was read (the same
// two figures for every engine); the rounds of the engines are interleaved.
// The file is in the page cache; reading it from a cold disk is not measured. A last row,
// "strings", allocates only 100,000 strings of 100 bytes in a fresh process: what an open that
// made one string per record would spend on them alone (the engine keeps the loaded texts in one
// block until each is first read). A box of 100,000 small integer records is opened the same way.
//
// The records are random letters, different for every record, so that no engine's compression
// shrinks its file; everything goes into a folder of this run alone.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "qorm/binary/binary_writer_impl.h"
#include "qorm/qorm.h"

namespace {

constexpr int kKeySpace = 10000;  // writes cycle over these keys, so files stay bounded

// The key of the i-th write: cycling over `space` keys, or a new one every time when it is 0.
std::int64_t keyOf(std::int64_t i, std::int64_t space) { return space == 0 ? i : i % space; }
constexpr int kOpenRecords = 100000;
// A box file of kOpenRecords frames of which only these many keys' last texts are live: the
// others were replaced before a compaction copied them away (a process that ended first).
constexpr int kDeadFileLiveRecords = 1000;

// This run's own folder under the temporary directory (mkdtemp): two runs at once, or a run beside
// anything else, never meet each other's files. Removed when the run ends.
const std::filesystem::path& runFolder() {
  static const std::filesystem::path folder = [] {
    auto pattern = (std::filesystem::temp_directory_path() / "qorm-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::string freshDir(const std::string& name) {
  auto dir = runFolder() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Random letters: text every engine stores as it is (the box's texts are UTF-8), and nothing that
// LevelDB's block compression could shrink, as repeated letters or repeated records would be, so
// that every engine's figures are measured on files of the same size.
std::string payload(std::size_t size) {
  static std::mt19937_64 random(7);
  std::string text(size, ' ');
  for (auto& c : text) c = static_cast<char>('a' + random() % 26);
  return text;
}

// Distinct payloads for a put workload to cycle through.
std::vector<std::string> payloads(std::size_t size, std::size_t count = 256) {
  std::vector<std::string> all;
  all.reserve(count);
  for (std::size_t i = 0; i < count; ++i) all.push_back(payload(size));
  return all;
}

std::vector<qorm::Value> valuesOf(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// Resident memory of this process in bytes (VmRSS), or its peak (VmHWM).
std::uint64_t residentBytes(const char* field = "VmRSS:") {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0)
      return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
  }
  return 0;
}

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
  const auto values = valuesOf(payloads(static_cast<std::size_t>(state.range(0))));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    q.box->put(keyOf(i, space), values[static_cast<std::size_t>(i) % values.size()]);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void QormPutBatch(benchmark::State& state) {
  QormBox q("qorm_batch");
  const auto values = valuesOf(payloads(static_cast<std::size_t>(state.range(0))));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  std::vector<std::pair<qorm::Key, qorm::Value>> batch(100);
  for (auto _ : state) {
    for (auto& entry : batch) {
      entry = {keyOf(i, space), values[static_cast<std::size_t>(i) % values.size()]};
      ++i;
    }
    q.box->putAllValues(batch);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void QormGet(benchmark::State& state) {
  QormBox q("qorm_get");
  std::vector<std::pair<qorm::Key, qorm::Value>> all;
  for (int i = 0; i < kKeySpace; ++i) all.emplace_back(i, qorm::Value(payload(100)));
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
  const auto values = payloads(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    s.exec("BEGIN");
    s.insert(keyOf(i, space), values[static_cast<std::size_t>(i) % values.size()]);
    ++i;
    s.exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations());
}

void SqlitePutBatch(benchmark::State& state) {
  Sqlite s("sqlite_batch");
  const auto values = payloads(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    s.exec("BEGIN");
    for (int j = 0; j < 100; ++j, ++i) {
      s.insert(keyOf(i, space), values[static_cast<std::size_t>(i) % values.size()]);
    }
    s.exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void SqliteGet(benchmark::State& state) {
  Sqlite s("sqlite_get");
  s.exec("BEGIN");
  for (int i = 0; i < kKeySpace; ++i) s.insert(i, payload(100));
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
    s.exec("BEGIN");
    for (int i = 0; i < kOpenRecords; ++i) s.insert(i, payload(100));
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
  const auto values = payloads(100, kOpenRecords);
  for (auto _ : state) {
    state.PauseTiming();
    s.exec("BEGIN");
    for (int i = 0; i < kOpenRecords; ++i) s.insert(i, values[static_cast<std::size_t>(i)]);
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
    char buffer[24];  // room for any 64-bit value: the compiler checks the format's widest output
    std::snprintf(buffer, sizeof buffer, "%010lld", static_cast<long long>(k));
    return buffer;
  }
  std::string dir;
  std::unique_ptr<leveldb::DB> db;
};

void LevelDbPut(benchmark::State& state) {
  Level l("leveldb_put");
  const auto values = payloads(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    l.db->Put(leveldb::WriteOptions(), Level::key(keyOf(i, space)),
              values[static_cast<std::size_t>(i) % values.size()]);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void LevelDbPutBatch(benchmark::State& state) {
  Level l("leveldb_batch");
  const auto values = payloads(static_cast<std::size_t>(state.range(0)));
  std::int64_t i = 0;
  const std::int64_t space = state.range(1);
  for (auto _ : state) {
    leveldb::WriteBatch batch;
    for (int j = 0; j < 100; ++j, ++i) {
      batch.Put(Level::key(keyOf(i, space)), values[static_cast<std::size_t>(i) % values.size()]);
    }
    l.db->Write(leveldb::WriteOptions(), &batch);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void LevelDbGet(benchmark::State& state) {
  Level l("leveldb_get");
  for (int i = 0; i < kKeySpace; ++i) {
    l.db->Put(leveldb::WriteOptions(), Level::key(i), payload(100));
  }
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
    for (int i = 0; i < kOpenRecords; ++i) {
      l.db->Put(leveldb::WriteOptions(), Level::key(i), payload(100));
    }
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
  const auto values = payloads(100, kOpenRecords);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kOpenRecords; ++i) {
      l.db->Put(leveldb::WriteOptions(), Level::key(i), values[static_cast<std::size_t>(i)]);
    }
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

// ---- Open in a fresh process ----

// What a child process measured: seconds for the open (elapsed, and the processor time of all
// its threads), resident memory before it, after it, and after every record was read.
struct FreshOpen {
  double seconds = 0;
  double cpuSeconds = 0;
  std::uint64_t residentBefore = 0;
  std::uint64_t residentOpened = 0;
  std::uint64_t residentAfter = 0;
  std::uint64_t bytesOnDisk = 0;
};

// Processor time of this process so far, all its threads together.
double processorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// In the child: opens the database of `engine` in `dir`, then reads every record, and prints what
// it measured. The resident memory is taken twice, the same way for every engine: once the
// database is open (the box has loaded its index, the others have opened their files), and once
// every record was read and is held (the box holds its values itself, the others' rows are
// copied into a map, as an application that keeps them would). The open is timed through the
// reading of every record: the box has loaded them all when it is open, the others only then.
int openInChild(const std::string& engine, const std::string& dir) {
  const auto before = residentBytes();
  const auto cpuStart = processorSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::size_t count = 0;
  std::size_t bytesRead = 0;
  std::uint64_t opened = 0;
  std::shared_ptr<void> keep;
  double seconds = 0;
  double cpuSeconds = 0;
  auto opensTimed = [&] {
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuSeconds = processorSeconds() - cpuStart;
  };
  if (engine == "strings") {
    // The records' 100-byte strings, allocated one by one in a fresh process, as a load that makes
    // a string per record would.
    auto strings = std::make_shared<std::vector<std::string>>();
    strings->reserve(kOpenRecords);
    for (int i = 0; i < kOpenRecords; ++i) strings->emplace_back(100, 'r');
    count = strings->size();
    keep = strings;
    opensTimed();
    opened = residentBytes();
  } else if (engine == "qorm" || engine == "qorm-ints" || engine == "qorm-dead") {
    auto store = std::make_shared<qorm::QormImpl>();
    store->init(dir);
    auto box = store->openBox<qorm::Value>(engine == "qorm" ? "open" : engine.substr(5));
    count = box->length();
    opensTimed();
    opened = residentBytes();
    for (const auto& key : box->keys()) {
      const qorm::Value* value = box->getValue(key);
      bytesRead += value && value->kind() == qorm::ValueKind::String
                       ? value->as<std::string>().size()
                       : sizeof(std::int64_t);
    }
    keep = std::make_shared<std::pair<std::shared_ptr<qorm::QormImpl>, decltype(box)>>(store, box);
  } else if (engine == "sqlite") {
    auto s = std::make_shared<Sqlite>(dir, false);
    opened = residentBytes();
    sqlite3_stmt* all;
    sqlite3_prepare_v2(s->db, "SELECT k, v FROM kv", -1, &all, nullptr);
    auto rows = std::make_shared<std::map<std::int64_t, std::string>>();
    while (sqlite3_step(all) == SQLITE_ROW) {
      rows->emplace(sqlite3_column_int64(all, 0),
                    std::string(static_cast<const char*>(sqlite3_column_blob(all, 1)),
                                static_cast<std::size_t>(sqlite3_column_bytes(all, 1))));
    }
    sqlite3_finalize(all);
    count = rows->size();
    for (const auto& row : *rows) bytesRead += row.second.size();
    opensTimed();
    keep = std::make_shared<std::pair<decltype(s), decltype(rows)>>(s, rows);
  } else {
    auto l = std::make_shared<Level>(dir, false);
    opened = residentBytes();
    auto rows = std::make_shared<std::map<std::string, std::string>>();
    std::unique_ptr<leveldb::Iterator> it(l->db->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      rows->emplace(it->key().ToString(), it->value().ToString());
    }
    it.reset();
    count = rows->size();
    for (const auto& row : *rows) bytesRead += row.second.size();
    opensTimed();
    keep = std::make_shared<std::pair<decltype(l), decltype(rows)>>(l, rows);
  }
  benchmark::DoNotOptimize(bytesRead);
  const auto after = residentBytes();
  std::printf("%.9f %.9f %llu %llu %llu %zu\n", seconds, cpuSeconds,
              static_cast<unsigned long long>(before), static_cast<unsigned long long>(opened),
              static_cast<unsigned long long>(after), count);
  std::fflush(stdout);
  const int expected = engine == "qorm-dead" ? kDeadFileLiveRecords : kOpenRecords;
  std::_Exit(count == static_cast<std::size_t>(expected) ? 0 : 1);
}

std::uint64_t directoryBytes(const std::string& dir) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// Runs this program again as a child that opens `dir` with `engine`.
FreshOpen openInFreshProcess(const std::string& engine, const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::string arg = "--fresh-open=" + engine + ":" + dir;
    char* argv[] = {const_cast<char*>("qorm_bench"), arg.data(), nullptr};
    ::execv("/proc/self/exe", argv);
    std::_Exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  FreshOpen result;
  unsigned long long before = 0, opened = 0, after = 0;
  std::size_t count = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out.c_str(), "%lf %lf %llu %llu %llu %zu", &result.seconds, &result.cpuSeconds,
                  &before, &opened, &after, &count) != 6) {
    std::fprintf(stderr, "fresh open of %s failed: %s\n", engine.c_str(), out.c_str());
    return {};
  }
  result.residentBefore = before;
  result.residentOpened = opened;
  result.residentAfter = after;
  result.bytesOnDisk = directoryBytes(dir);
  return result;
}

// Builds each engine's database of 100,000 records of 100 bytes, opens each in fresh processes
// (the median of `rounds`), and prints the figures and the ratios.
void freshProcessOpens(int rounds) {
  // The same records for every engine.
  const auto values = payloads(100, kOpenRecords);
  auto writeBox = [](const std::string& dir, const std::string& name, auto valueOf) {
    qorm::QormImpl store;
    store.init(dir);
    auto box = store.openBox<qorm::Value>(name);
    std::vector<std::pair<qorm::Key, qorm::Value>> batch;
    for (int i = 0; i < kOpenRecords; ++i) {
      batch.emplace_back(i, valueOf(i));
      if (batch.size() == 1000) {
        box->putAllValues(batch);
        batch.clear();
      }
    }
    box->close();
  };
  const std::string qormDir = freshDir("fresh_qorm");
  writeBox(qormDir, "open",
           [&](int i) { return qorm::Value(values[static_cast<std::size_t>(i)]); });
  // Small integer records (a count, a flag, a time): what a box of such records costs in memory
  // beside its file, where each takes 22 bytes.
  const std::string intsDir = freshDir("fresh_qorm_ints");
  writeBox(intsDir, "ints", [](int i) { return qorm::Value(std::int64_t{i} * 7); });
  // The same records written straight into a box file as frames, each key's text replaced a
  // hundred times over: what a box keeps of it should be its live texts alone.
  const std::string deadDir = freshDir("fresh_qorm_dead");
  {
    qorm::BinaryWriterImpl writer(nullptr, std::size_t{16} << 20);
    for (int i = 0; i < kOpenRecords; ++i) {
      writer.writeFrame(qorm::Frame(qorm::Key(std::int64_t{i % kDeadFileLiveRecords}),
                                    qorm::Value(values[static_cast<std::size_t>(i)])));
    }
    const auto bytes = writer.toBytes();
    std::ofstream(deadDir + "/dead.qorm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  const std::string sqliteDir = freshDir("fresh_sqlite");
  {
    Sqlite s(sqliteDir, false);
    s.exec("BEGIN");
    for (int i = 0; i < kOpenRecords; ++i) s.insert(i, values[static_cast<std::size_t>(i)]);
    s.exec("COMMIT");
  }
  const std::string levelDir = freshDir("fresh_leveldb");
  {
    Level l(levelDir, false);
    for (int i = 0; i < kOpenRecords; ++i) {
      l.db->Put(leveldb::WriteOptions(), Level::key(i), values[static_cast<std::size_t>(i)]);
    }
  }
  // The rounds are interleaved (each round opens every engine's database once), so that a busy
  // moment of a shared machine falls on all engines alike rather than on the rounds of one.
  const std::vector<std::pair<std::string, std::string>> engines = {
      {"qorm", qormDir},    {"sqlite", sqliteDir},  {"leveldb", levelDir},
      {"strings", qormDir}, {"qorm-ints", intsDir}, {"qorm-dead", deadDir}};
  std::vector<std::vector<FreshOpen>> runs(engines.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t e = 0; e < engines.size(); ++e) {
      runs[e].push_back(openInFreshProcess(engines[e].first, engines[e].second));
    }
  }
  // The run of the median elapsed time, with the median processor time of the rounds.
  auto median = [&](std::size_t e) {
    auto& all = runs[e];
    std::vector<double> cpu;
    for (const auto& run : all) cpu.push_back(run.cpuSeconds);
    std::sort(cpu.begin(), cpu.end());
    std::sort(all.begin(), all.end(),
              [](const FreshOpen& a, const FreshOpen& b) { return a.seconds < b.seconds; });
    FreshOpen middle = all[all.size() / 2];
    middle.cpuSeconds = cpu[cpu.size() / 2];
    return middle;
  };
  const FreshOpen q = median(0);
  const FreshOpen s = median(1);
  const FreshOpen l = median(2);
  const FreshOpen strings = median(3);
  const FreshOpen ints = median(4);
  const FreshOpen dead = median(5);
  std::printf("\nOpen of 100,000 records of 100 bytes in a fresh process (median of %d):\n",
              rounds);
  // Two figures of resident memory: once the database is open, and once every record was read
  // and is held; each as megabytes grown and as a ratio to the files on disk.
  std::printf("%-10s %9s %9s %11s %8s %10s %10s %10s %10s\n", "engine", "ms", "cpu ms",
              "on disk MB", "MB/s", "open +MB", "open/disk", "read +MB", "read/disk");
  auto grownTo = [](const FreshOpen& run, std::uint64_t resident) {
    return static_cast<double>(resident - std::min(resident, run.residentBefore));
  };
  auto grownBy = [&](const FreshOpen& run) { return grownTo(run, run.residentAfter); };
  auto perDisk = [](const FreshOpen& run, double grown) {
    return run.bytesOnDisk ? grown / static_cast<double>(run.bytesOnDisk) : 0.0;
  };
  for (const auto& [name, run] : {std::pair{"qorm", q},
                                  {"SQLite", s},
                                  {"LevelDB", l},
                                  {"strings", strings},
                                  {"qorm ints", ints},
                                  {"qorm dead", dead}}) {
    const double mb = static_cast<double>(run.bytesOnDisk) / 1e6;
    const double opened = grownTo(run, run.residentOpened);
    const double read = grownBy(run);
    std::printf("%-10s %9.1f %9.1f %11.2f %8.0f %10.2f %10.2f %10.2f %10.2f\n", name,
                run.seconds * 1e3, run.cpuSeconds * 1e3, mb,
                run.seconds > 0 ? mb / run.seconds : 0.0, opened / 1e6, perDisk(run, opened),
                read / 1e6, perDisk(run, read));
  }
  if (q.seconds > 0) {
    std::printf("qorm fresh open is N times as fast: %.2f vs SQLite, %.2f vs LevelDB\n",
                s.seconds / q.seconds, l.seconds / q.seconds);
    if (strings.seconds > 0 && grownTo(q, q.residentOpened) > 0) {
      std::printf(
          "one string per record alone (the row \"strings\", on the qorm file's size) would take "
          "%.0f %% of qorm's open time and %.0f %% of its memory\n",
          100 * strings.seconds / q.seconds, 100 * grownBy(strings) / grownTo(q, q.residentOpened));
    }
    const double mbs = static_cast<double>(q.bytesOnDisk) / 1e6 / q.seconds;
    const double resident = grownTo(q, q.residentOpened) / static_cast<double>(q.bytesOnDisk);
    // The aim is on the elapsed time; the throughput by processor time beside it tells how much
    // of a miss is the wait for a core of a busy machine rather than the open's own work.
    const double cpuMbs =
        q.cpuSeconds > 0 ? static_cast<double>(q.bytesOnDisk) / 1e6 / q.cpuSeconds : 0.0;
    std::printf(
        "aim: fresh open >= 1000 MB/s: %s (%.0f; %.0f by processor time); resident memory after "
        "the open <= 1.5x the file: %s (%.2f; %.2f once every record was read)\n",
        mbs >= 1000 ? "met" : "NOT met", mbs, cpuMbs, resident <= 1.5 ? "met" : "NOT met", resident,
        perDisk(q, grownBy(q)));
  }
  if (ints.bytesOnDisk > 0) {
    const double resident =
        grownTo(ints, ints.residentOpened) / static_cast<double>(ints.bytesOnDisk);
    std::printf(
        "aim: integer records resident memory <= 2.5x the file: %s (%.2f, %.0f bytes a "
        "record)\n",
        resident <= 2.5 ? "met" : "NOT met", resident,
        grownTo(ints, ints.residentOpened) / kOpenRecords);
  }
  if (dead.bytesOnDisk > 0) {
    // Its live texts alone are about a hundredth of the file.
    std::printf(
        "qorm dead: a file of %.2f MB of which %d records of 100 bytes are live: %.2f MB "
        "resident after the open, %.2f MB once every record was read\n",
        static_cast<double>(dead.bytesOnDisk) / 1e6, kDeadFileLiveRecords,
        grownTo(dead, dead.residentOpened) / 1e6, grownBy(dead) / 1e6);
  }
  for (const auto& dir : {qormDir, intsDir, deadDir, sqliteDir, levelDir})
    std::filesystem::remove_all(dir);
}

// Remembers each run's time per iteration, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // With --benchmark_repetitions the ratios are those of the medians (best run with
      // --benchmark_enable_random_interleaving=true, so that a busy moment of a shared machine
      // does not fall on one engine's runs only).
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        _times[name] = run.GetAdjustedRealTime();
        _cpuTimes[name] = run.GetAdjustedCPUTime();
        _medians.insert(name);
        continue;
      }
      if (_medians.count(name) == 0) {
        _times[name] = run.GetAdjustedRealTime();
        _cpuTimes[name] = run.GetAdjustedCPUTime();
      }
      if (run.benchmark_name().rfind("QormOpen", 0) == 0 &&
          run.counters.count("bytes_per_second")) {
        _openMBs = run.counters.at("bytes_per_second") / 1e6;
      }
    }
  }

  void printRatios() const {
    std::printf("\nqorm is N times as fast (time of the other / time of qorm):\n");
    // The last column compares the benchmark threads' processor times instead: on a busy shared
    // machine the elapsed times also hold the time the thread waited for a core.
    std::printf("%-40s %12s %12s %12s  %s\n", "workload", "vs SQLite", "vs LevelDB", "LevelDB cpu",
                "aim");
    for (const auto& [name, time] : _times) {
      if (name.rfind("Qorm", 0) != 0) continue;
      auto rest = name.substr(4);
      auto other = [&](const std::string& prefix) {
        auto it = _times.find(prefix + rest);
        return it == _times.end() ? 0.0 : it->second / time;
      };
      auto otherCpu = [&](const std::string& prefix) {
        auto it = _cpuTimes.find(prefix + rest);
        const double mine = _cpuTimes.at(name);
        return it == _cpuTimes.end() || mine <= 0 ? 0.0 : it->second / mine;
      };
      // Every put workload owes at least the speed of LevelDB.
      const bool isPut = rest.rfind("Put", 0) == 0;
      const char* aim = !isPut ? ""
                               : (other("LevelDb") >= 1.0 ? ">= 1.0 vs LevelDB: met"
                                                          : ">= 1.0 vs LevelDB: NOT met");
      std::printf("%-40s %12.2f %12.2f %12.2f  %s\n", rest.c_str(), other("Sqlite"),
                  other("LevelDb"), otherCpu("LevelDb"), aim);
    }
    if (_openMBs > 0) std::printf("\nqorm open (replay): %.0f MB/s\n", _openMBs);
  }

 private:
  std::map<std::string, double> _times;
  std::map<std::string, double> _cpuTimes;
  std::set<std::string> _medians;
  double _openMBs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string freshFlag = "--fresh-open=";
  if (argc == 2 && std::string(argv[1]).rfind(freshFlag, 0) == 0) {
    const std::string request = std::string(argv[1]).substr(freshFlag.size());
    const auto colon = request.find(':');
    return openInChild(request.substr(0, colon), request.substr(colon + 1));
  }
  // --fresh-rounds=N: how many fresh-process opens per engine (their median is printed); 0 skips
  // them. Five, so that one round that a busy machine delays does not decide the median.
  int freshRounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--fresh-rounds=", 0) == 0) {
      freshRounds = std::max(0, std::atoi(argv[i] + 15));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  if (freshRounds > 0) freshProcessOpens(freshRounds);
  benchmark::Shutdown();
  std::filesystem::remove_all(runFolder());
  return 0;
}
