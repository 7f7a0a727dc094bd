// The disk image cache: size limit with least-recently-used eviction, eviction by URL, staleness,
// shared downloads and failures; and the image view's placeholder, image and error states over it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "config/api_config.h"
#include "platform/image_cache/image_cache.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "utils/clock.h"
#include "widget_test_support.h"
#include "widgets/common/avatar.h"
#include "widgets/common/network_image_view.h"

using testing_support::runTask;
using widget_test::HttpAnswer;
using widget_test::HttpTestServer;

namespace {

// Fixture for the cache and the view over it. Time stands still unless a test calls `advanceMs`,
// so the order of use and the age of entries are exact and no test waits for hours to pass.
class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  void TearDown() override {
    // The installed clock is a member of this fixture, so it is taken out before that member is
    // destroyed.
    Clock::install(nullptr);
    ApiConfig::resetForTests();
  }
  // Only the byte limit differs between tests. An entry counts as stale after 24 hours, which the
  // 25-hour jumps below exceed.
  ImageCache makeCache(qint64 maxBytes) {
    ImageCacheOptions options;
    options.directory = testing_support::testHome() + QStringLiteral("/images");
    options.maxBytes = maxBytes;
    options.stalePeriod = std::chrono::hours(24);
    options.timeout = std::chrono::milliseconds(20000);
    return ImageCache(options);
  }
  FixedClock clock{QDateTime(QDate(2024, 7, 1), QTime(10, 0))};
};

// These addresses serve only as keys: the tests using them store bytes directly and fetch nothing.
QUrl url(const char* name) { return QUrl(QStringLiteral("https://img.example/") + name); }

TEST_F(ImageCacheTest, EvictsTheLeastRecentlyUsedPastTheSizeLimit) {
  // Room for two pictures of 100 bytes but not three: the third store would make 300, so one entry
  // has to go.
  ImageCache cache = makeCache(250);
  const QByteArray hundred(100, 'x');
  ASSERT_TRUE(cache.store(url("a"), hundred));
  // Each step of the clock gives the next use a later time; without it the entries would tie and
  // the least recently used would be undefined.
  clock.advanceMs(1000);
  ASSERT_TRUE(cache.store(url("b"), hundred));
  clock.advanceMs(1000);
  EXPECT_TRUE(cache.cached(url("a")).has_value());  // a is now the more recently used
  clock.advanceMs(1000);
  // Last uses are now b at 1 s and a at 2 s, so b goes although a was stored first.
  ASSERT_TRUE(cache.store(url("c"), hundred));
  EXPECT_TRUE(cache.contains(url("a")));
  EXPECT_FALSE(cache.contains(url("b")));
  EXPECT_TRUE(cache.contains(url("c")));
  EXPECT_LE(cache.sizeOnDisk(), 250);

  // One byte over the limit: no eviction could make room, so the store has to be refused before
  // anything is removed.
  EXPECT_FALSE(cache.store(url("huge"), QByteArray(251, 'y'))) << "larger than the whole cache";
  EXPECT_TRUE(cache.contains(url("a"))) << "a refused image evicts nothing";

  cache.evict(url("a"));
  EXPECT_FALSE(cache.contains(url("a")));
  EXPECT_TRUE(cache.contains(url("c")));
  // Evicting an address that was never stored has to pass without effect.
  cache.evict(url("never-stored"));
  cache.clear();
  EXPECT_EQ(cache.sizeOnDisk(), 0);
}

// The count limit over the in-memory index: what each store leaves, from an empty cache, at the
// limit and after a clear; and a later cache over the same folder knows the earlier entries.
TEST_F(ImageCacheTest, EntryLimitKeepsTheMostRecentlyUsedThroughStoresAndClears) {
  // One run over an emptied folder with room for three entries. `kept` has to name every survivor,
  // because the expected size and file count are computed from its length.
  struct Case {
    const char* name;
    QStringList before;  // stored in this order, one second apart
    QString read;        // read after them (made the most recently used), if any
    QStringList after;   // stored next
    bool clearFirst;     // cleared between `before` and `after`
    QStringList kept;
    QStringList gone;
  };
  // In the read case a, b and c are stored at 0, 1 and 2 s and a is read at 3 s, which leaves b
  // the oldest when d arrives.
  const Case cases[] = {
      {"a store into an empty cache", {}, {}, {"a"}, false, {"a"}, {}},
      {"at the limit the least recently used goes",
       {"a", "b", "c"},
       {},
       {"d"},
       false,
       {"b", "c", "d"},
       {"a"}},
      {"a read counts as a use", {"a", "b", "c"}, "a", {"d"}, false, {"a", "c", "d"}, {"b"}},
      {"after a clear", {"a", "b", "c"}, {}, {"d"}, true, {"d"}, {"a", "b", "c"}},
  };
  const QString folder = testing_support::testHome() + QStringLiteral("/limited");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to happen before the cache is made, since a new cache takes over the files it finds and
    // would count those of the case before.
    QDir(folder).removeRecursively();
    ImageCacheOptions options;
    options.directory = folder;
    options.maxEntries = 3;
    ImageCache cache(options);
    const QByteArray bytes(10, 'x');
    for (const QString& name : c.before) {
      ASSERT_TRUE(cache.store(url(name.toUtf8().constData()), bytes));
      clock.advanceMs(1000);
    }
    if (!c.read.isEmpty()) {
      EXPECT_TRUE(cache.cached(url(c.read.toUtf8().constData())));
    }
    if (c.clearFirst) cache.clear();
    for (const QString& name : c.after)
      ASSERT_TRUE(cache.store(url(name.toUtf8().constData()), bytes));
    for (const QString& name : c.kept)
      EXPECT_TRUE(cache.contains(url(name.toUtf8().constData()))) << name.toStdString();
    for (const QString& name : c.gone)
      EXPECT_FALSE(cache.contains(url(name.toUtf8().constData()))) << name.toStdString();
    // Entries are ten bytes each, so three kept make 30. The folder must also hold one file per
    // entry, so an evicted picture may not leave its file behind.
    EXPECT_EQ(cache.sizeOnDisk(), c.kept.size() * 10);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.kept.size()) << "files on disk";
  }

  // A cache opened later over the folder starts from what the earlier one left, in its order of
  // use.
  QDir(folder).removeRecursively();
  ImageCacheOptions options;
  options.directory = folder;
  options.maxEntries = 3;
  {
    // Destroyed at the end of this block, so what the later cache knows can only come from the
    // folder.
    ImageCache earlier(options);
    for (const char* name : {"a", "b", "c"}) {
      ASSERT_TRUE(earlier.store(url(name), QByteArray(10, 'x')));
      clock.advanceMs(1000);
    }
    // This read has to outlive the cache object: a is last used at 3 s, b at 1 s and c at 2 s, so
    // d must push out b. By order of storing alone it would be a.
    EXPECT_TRUE(earlier.cached(url("a")));
    clock.advanceMs(1000);
  }
  ImageCache later(options);
  EXPECT_EQ(later.sizeOnDisk(), 30);
  ASSERT_TRUE(later.store(url("d"), QByteArray(10, 'x')));
  EXPECT_TRUE(later.contains(url("a")));
  EXPECT_FALSE(later.contains(url("b")));
  EXPECT_TRUE(later.contains(url("c")));
  EXPECT_TRUE(later.contains(url("d")));
}

TEST_F(ImageCacheTest, DownloadsOnceServesFreshFromDiskAndRefetchesWhenStale) {
  HttpTestServer server;
  server.answer("/p.png", HttpAnswer{200, widget_test::pngBytes(Qt::red), "image/png", 80});
  ImageCache cache = makeCache(1 << 20);
  const QUrl image = server.url("/p.png");
  // Takes the path off the picture's address, which makes the test server the app's current one;
  // the authorization header checked below is meant for that server.
  ApiConfig::setCurrentBaseUrl(image.adjusted(QUrl::RemovePath).toString());

  // Two views asking at once share one download; headers go with it (to the current server).
  auto first = cache.fetch(image, {{"Authorization", "Bearer t0k"}});
  // Asked before the first result is awaited, so both requests overlap. This one brings no
  // headers; the one sent is from the first call.
  auto second = cache.fetch(image);
  EXPECT_FALSE(runTask(std::move(first)).isEmpty());
  EXPECT_FALSE(runTask(std::move(second)).isEmpty());
  EXPECT_EQ(server.requests("/p.png"), 1);
  EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer t0k"));

  runTask(cache.fetch(image));
  EXPECT_EQ(server.requests("/p.png"), 1) << "fresh: from disk";

  // 25 hours is one more than the stale period, so the copy is still on disk but no longer fresh.
  clock.advanceMs(25LL * 3600 * 1000);
  EXPECT_FALSE(cache.isFresh(image));
  runTask(cache.fetch(image));
  EXPECT_EQ(server.requests("/p.png"), 2) << "stale: downloaded again";

  // Stale and the server now fails: the old copy still serves.
  clock.advanceMs(25LL * 3600 * 1000);
  // The second download made the entry fresh again, so it took another 25 hours to get here; a
  // fresh copy would be served without the server's failure being met.
  server.answer("/p.png", HttpAnswer{500, "boom", "text/plain"});
  EXPECT_EQ(runTask(cache.fetch(image)), widget_test::pngBytes(Qt::red));
}

TEST_F(ImageCacheTest, FailuresAreErrorsAndStoreNothing) {
  HttpTestServer server;
  server.answer("/empty", HttpAnswer{200, {}, "image/png"});
  ImageCache cache = makeCache(1 << 20);
  // Four ways to fail: a path the server has no answer for, a success with an empty body, a scheme
  // other than HTTP, and a local file.
  for (const QUrl& bad : {server.url("/missing"), server.url("/empty"), QUrl("ftp://x/y.png"),
                          QUrl::fromLocalFile(testing_support::testHome() + "/none.png")}) {
    EXPECT_THROW(runTask(cache.fetch(bad)), ImageCacheError) << bad.toString().toStdString();
    EXPECT_FALSE(cache.contains(bad));
  }
  // Caught by hand because the message itself is checked: it has to name the status 404 but
  // nothing from the query, which can carry a token.
  try {
    runTask(cache.fetch(QUrl(server.url("/missing").toString() + "?token=secret")));
  } catch (const ImageCacheError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos)
        << "query kept out of messages";
    EXPECT_NE(std::string(e.what()).find("404"), std::string::npos);
  }
}

TEST_F(ImageCacheTest, ImageViewShowsPlaceholderThenImageOrError) {
  HttpTestServer server;
  server.answer("/ok.png",
                HttpAnswer{200, widget_test::pngBytes(Qt::blue, {20, 10}), "image/png", 50});
  // The download succeeds here and only the decoding fails, which must end in the same state as a
  // missing picture.
  server.answer("/bad.png", HttpAnswer{200, "not an image", "image/png"});
  ImageCache cache = makeCache(1 << 20);

  struct Case {
    QUrl url;
    NetworkImageView::State end;
  };
  const QString localPng = testing_support::testHome() + "/local.png";
  {
    // The block closes the file, and so flushes it, before a view is pointed at it.
    QFile file(localPng);
    file.open(QIODevice::WriteOnly);
    file.write(widget_test::pngBytes(Qt::green));
  }
  const Case cases[] = {
      {server.url("/ok.png"), NetworkImageView::State::Loaded},
      {server.url("/gone.png"), NetworkImageView::State::Failed},
      {server.url("/bad.png"), NetworkImageView::State::Failed},
      // A local file named as an address is refused: only a picked file is read (below).
      {QUrl::fromLocalFile(localPng), NetworkImageView::State::Failed},
  };
  for (const Case& c : cases) {
    NetworkImageView view;
    view.setCache(&cache);
    view.resize(100, 80);
    EXPECT_EQ(view.state(), NetworkImageView::State::Empty);
    QList<NetworkImageView::State> seen;
    // Connected before the source is set, so a refusal that comes at once is recorded too.
    QObject::connect(&view, &NetworkImageView::stateChanged, [&](auto s) { seen << s; });
    // The picture of the view without a source is the yardstick: loading must look the same, while
    // a loaded picture and an error must both look different.
    const QImage empty = view.grab().toImage();
    view.setSource(c.url);
    // A local address can be refused within `setSource`, so the Loading state is not expected for
    // it.
    if (!c.url.isLocalFile()) {
      EXPECT_EQ(view.state(), NetworkImageView::State::Loading) << "placeholder first";
      EXPECT_EQ(view.grab().toImage(), empty) << "the placeholder";
    }
    ASSERT_TRUE(
        widget_test::waitFor([&] { return view.state() != NetworkImageView::State::Loading; }));
    EXPECT_EQ(view.state(), c.end) << c.url.toString().toStdString();
    EXPECT_EQ(seen.last(), c.end);
    EXPECT_NE(view.grab().toImage(), empty);
    // An error text is there exactly when the view has failed; a loaded view has none.
    EXPECT_EQ(view.state() == NetworkImageView::State::Failed, !view.errorText().isEmpty());
  }
}

TEST_F(ImageCacheTest, OnlyAPickedFileIsReadFromDiskAndNeverAFifo) {
  const QString localPng = testing_support::testHome() + "/picked.png";
  {
    QFile file(localPng);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(widget_test::pngBytes(Qt::green));
  }
  const QString fifo = testing_support::testHome() + "/picture.fifo";
  // `mkfifo` fails when the name already exists, so a leftover from an aborted run is cleared
  // first.
  QFile::remove(fifo);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ImageCache cache = makeCache(1 << 20);
  // An address naming a local file is refused at once, a FIFO included (a read would block).
  for (const QUrl& local : {QUrl::fromLocalFile(localPng), QUrl::fromLocalFile(fifo),
                            QUrl(QStringLiteral("file:///dev/zero")), QUrl(localPng)}) {
    // The last address is a bare path without a scheme, and it is refused like the others.
    // /dev/zero has no end, so reading it whole would never finish.
    EXPECT_THROW(runTask(cache.fetch(local)), ImageCacheError) << local.toString().toStdString();
  }
  EXPECT_EQ(runTask(ImageCache::readPickedFile(localPng)), widget_test::pngBytes(Qt::green));
  // Being picked is not enough: opening a FIFO that has no writer blocks, so anything but a
  // regular file has to be turned down before it is read.
  EXPECT_THROW(runTask(ImageCache::readPickedFile(fifo)), ImageCacheError);
  EXPECT_THROW(runTask(ImageCache::readPickedFile(QStringLiteral("/dev/zero"))), ImageCacheError);

  NetworkImageView view;
  // The same kind of local picture that `setSource` refuses as an address loads when it is handed
  // over as a picked file.
  view.setPickedFile(localPng);
  ASSERT_TRUE(
      widget_test::waitFor([&] { return view.state() != NetworkImageView::State::Loading; }));
  EXPECT_EQ(view.state(), NetworkImageView::State::Loaded);
  QFile::remove(fifo);
}

TEST_F(ImageCacheTest, ANewSourceDropsTheOldLoadAndADestroyedViewIsLeftAlone) {
  HttpTestServer server;
  server.answer("/slow.png", HttpAnswer{200, widget_test::pngBytes(Qt::red), "image/png", 150});
  ImageCache cache = makeCache(1 << 20);
  NetworkImageView view;
  view.setCache(&cache);
  // The second source is set while the first is still loading, so two results are on their way and
  // only the later request may decide the state.
  view.setSource(server.url("/slow.png"));
  view.setSource(server.url("/gone.png"));
  ASSERT_TRUE(
      widget_test::waitFor([&] { return view.state() == NetworkImageView::State::Failed; }));
  // Waits past the slow answer; a view that still listened to its first load would turn to Loaded
  // here.
  QTest::qWait(250);
  EXPECT_EQ(view.state(), NetworkImageView::State::Failed)
      << "the slow picture arrived late and was dropped";

  auto* doomed = new NetworkImageView();
  doomed->setCache(&cache);
  // The query makes this a different address from the one loaded above, whose picture may be in
  // the cache by now; the load should still be running when the view is deleted.
  doomed->setSource(server.url("/slow.png?again"));
  delete doomed;
  QTest::qWait(250);  // the load finishes against a gone view without touching it (ASan watches)
}

}  // namespace
