// The version check and the installer download: version comparison, the manifest's choice of
// download, the download host's fallback on the current server (the stand-in server), the streamed
// download with progress, cancel and retry, the three Czech failure texts, and where a download
// may land.

#include "services/update/update_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "platform/http/cancel_token.h"
#include "providers/update_provider.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "utils/spawn.h"

using testing_support::runTask;

namespace {

// Answers every GET with `body` in chunks of 1 KiB, one chunk every 5 ms, with or without a
// Content-Length; a held server sends the head and then waits until released. A closed server
// breaks every connection after the head. (The scripted server's streamed answer.)
class StreamingServer {
 public:
  // By default an answer takes 16 chunks of 1 KiB, so about 80 ms. A test may change these fields
  // between requests, because the handler below reads them anew for every request.
  QByteArray body = QByteArray(16 * 1024, 'x');
  bool withLength = true;
  bool held = false;
  bool breakAfterHead = false;
  int requests = 0;

  // The handler keeps a pointer to this object, so the server must stay where it was built; a copy
  // or a move would leave the handler reading the old one's fields.
  StreamingServer() {
    _server.fallback([this](const testing_support::RecordedRequest&) {
      ++requests;
      testing_support::ScriptedReply reply =
          testing_support::ScriptedReply::text(200, body, "application/octet-stream");
      reply.chunkBytes = 1024;
      reply.chunkIntervalMs = 5;
      reply.withContentLength = withLength;
      reply.closeAfterHead = breakAfterHead;
      // Passed as a function, unlike the values above, so clearing `held` can release an answer
      // that is already under way.
      reply.streamHeld = [this] { return held; };
      return reply;
    });
  }
  // `path` needs its leading slash. An empty one gives the bare origin, the form `downloadOrigin`
  // takes.
  QString url(const QString& path) const { return _server.baseUrl() + path; }

 private:
  testing_support::ScriptedServer _server;
};

// The service asks a function for the installed version; the lambda owns a copy of the text, so it
// does not depend on the caller's argument staying alive.
UpdateService installed(const QString& version) {
  return UpdateService([version] { return version; });
}

}  // namespace

TEST(UpdateService, ComparesVersionsPartByPart) {
  struct Row {
    const char* latest;
    bool newer;
  };
  const Row rows[] = {{"2.4.10", true}, {"2.5", true},        {"2.4.1", false},
                      {"2.4", false},   {"3.0.0-beta", true}, {"2.4.0", false},
                      {"1.9.9", false}, {"2.4.1.9", false},   {"2.4.2", true},
                      {"2.x.9", false}, {"2.4.1+57", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(
        UpdateService::isNewerVersion(QString::fromLatin1(row.latest), QStringLiteral("2.4.1")),
        row.newer)
        << row.latest;
  }
  // A build number on the installed side counts as 0 in its part.
  EXPECT_TRUE(UpdateService::isNewerVersion(QStringLiteral("1.0.1"), QStringLiteral("1.0.1+57")));
}

TEST(UpdateService, ChoosesAnInstallerOfThisPlatformThenThePageThenTheDirectUrl) {
  struct Row {
    const char* label;
    const char* manifest;
    std::optional<UpdateInfo> expected;
  };
  // The expected flag says whether the address is an installer this platform can use: true for
  // .AppImage, .deb and .tar.gz, false for a page or an .exe. Where both Linux packages are
  // listed, the AppImage is taken. A field of the wrong type, even the release notes, rejects the
  // whole manifest instead of being skipped.
  const Row rows[] = {
      {"platform installer wins",
       R"({"version":"2.0.0","downloads":{"linux_deb":"https://d/o.deb","linux_appimage":"https://d/o.AppImage"},"download_url":"https://d/x"})",
       UpdateInfo{"2.0.0", "https://d/o.AppImage", true}},
      {"windows installers are never picked here",
       R"({"version":"2.0.0","downloads":{"windows_zip":"https://d/o.zip","windows_msix":"https://d/o.msix"},"download_url":"https://d/o.deb"})",
       UpdateInfo{"2.0.0", "https://d/o.deb", true}},
      {"page before direct url",
       R"({"version":"2.0.0","downloads_page":"https://d/page","download_url":"https://d/o.deb"})",
       UpdateInfo{"2.0.0", "https://d/page", false}},
      {"direct url of another kind opens in the browser only",
       R"({"version":"2.0.0","download_url":"https://d/Orvik.exe"})",
       UpdateInfo{"2.0.0", "https://d/Orvik.exe", false}},
      {"tar.gz", R"({"version":"2.0.0","downloads":{"linux_tar_gz":"https://d/o.tar.gz"}})",
       UpdateInfo{"2.0.0", "https://d/o.tar.gz", true}},
      {"a local file is no download",
       R"({"version":"2.0.0","downloads":{"linux_appimage":"file:///etc/passwd"},"download_url":"file:///bin/sh"})",
       std::nullopt},
      {"only windows installers",
       R"({"version":"2.0.0","downloads":{"windows_zip":"https://d/o.zip"}})", std::nullopt},
      {"no version", R"({"download_url":"https://d/o.deb"})", std::nullopt},
      {"not newer", R"({"version":"1.0.0","download_url":"https://d/o.deb"})", std::nullopt},
      {"version of another type", R"({"version":2,"download_url":"https://d/o.deb"})",
       std::nullopt},
      {"release notes of another type",
       R"({"version":"2.0.0","download_url":"https://d/o.deb","release_notes":["x"]})",
       std::nullopt},
  };
  for (const Row& row : rows) {
    const Json manifest = Json::parse(row.manifest);
    EXPECT_EQ(UpdateService::updateFromManifest(manifest, QStringLiteral("1.0.0")), row.expected)
        << row.label;
  }
}

TEST(UpdateService, FallsBackOnTheCurrentServersManifest) {
  devserver::DevServer server;
  server.setReleasedVersion(QStringLiteral("99.0.0"));
  ASSERT_TRUE(server.start());
  // It answers with status 200, so it is the body and not an HTTP error that must send the check
  // on to the current server.
  StreamingServer dead;  // not a JSON object
  dead.body = "<html>down</html>";
  // The hosts are copied, changed in one field and set again, so the other fixed hosts keep their
  // values. They are global state, which is why the test ends with a reset.
  ApiConfig::FixedHosts hosts = ApiConfig::fixedHosts();
  hosts.downloadOrigin = dead.url(QString());
  ApiConfig::setFixedHosts(hosts);
  ApiConfig::setCurrentBaseUrl(server.url().toString());

  UpdateService service = installed(QStringLiteral("1.0.0"));
  const std::optional<UpdateInfo> found =
      runTask(service.checkForUpdate(), std::chrono::seconds(30));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, QStringLiteral("99.0.0"));
  EXPECT_TRUE(found->installerFitsPlatform);
  // One request on each side: the download host was tried once, without a repeat, and the current
  // server supplied the version.
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/app/version.json")), 1);
  EXPECT_EQ(dead.requests, 1);

  // The download host answering: the server is not asked.
  hosts.downloadOrigin = server.url().toString();
  ApiConfig::setFixedHosts(hosts);
  // Without this the /app/version.json request of the first check would still be counted, and the
  // zero expected below could not hold.
  server.clearRequests();
  ASSERT_TRUE(runTask(service.checkForUpdate(), std::chrono::seconds(30)));
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/download/version.json")),
            1);
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/app/version.json")), 0);

  // Neither answering: nothing offered, nothing thrown.
  server.stop();
  // A loopback port where nothing is expected to listen, so the connection is refused quickly
  // instead of running into a time-out.
  hosts.downloadOrigin = QStringLiteral("http://127.0.0.1:1");
  ApiConfig::setFixedHosts(hosts);
  EXPECT_EQ(runTask(installed(QStringLiteral("1.0.0")).checkForUpdate(), std::chrono::seconds(30)),
            std::nullopt);
  ApiConfig::resetForTests();
}

// Unless told otherwise the stand-in announces its own version, so a build of the same version is
// offered nothing.
TEST(UpdateService, StandInServerOffersNothingToItsOwnBuild) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  ApiConfig::FixedHosts hosts = ApiConfig::fixedHosts();
  hosts.downloadOrigin = server.url().toString();
  ApiConfig::setFixedHosts(hosts);
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  EXPECT_EQ(runTask(installed(devserver::DevServer::ownVersion()).checkForUpdate(),
                    std::chrono::seconds(30)),
            std::nullopt);
  // An unreachable server would also give no update. The counted request shows that the manifest
  // was fetched and the equal version was the reason for offering nothing.
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/download/version.json")),
            1);
  ApiConfig::resetForTests();
}

TEST(UpdateService, DownloadNamesStaySafeInsideTheDownloadFolder) {
  struct Row {
    const char* url;
    const char* name;
  };
  // Dots before the extension become underscores, with .tar.gz treated as one extension. Percent
  // escapes are decoded before the last segment is taken: "..%2F..%2F.bashrc" becomes
  // "../../.bashrc", then ".bashrc", then "bashrc" without its leading dot. A segment of dots
  // alone leaves nothing and becomes "file"; an address without any segment gives "orvik_update".
  // Backslashes separate segments too.
  const Row rows[] = {
      {"https://d/files/Orvik-2.0.AppImage", "Orvik-2_0.AppImage"},
      {"https://d/files/orvik-2.0.0.tar.gz", "orvik-2_0_0.tar.gz"},
      {"https://d/files/orvik.deb/", "orvik.deb"},  // the earlier segment names it
      {"https://d/", "orvik_update"},
      {"https://d/files/..%2F..%2F.bashrc", "bashrc"},
      {"https://d/a/%2E%2E", "file"},
      {"https://d/a/..\\..\\x.deb", "x.deb"},
  };
  // Cleaned because the check below compares paths as text, where a trailing or doubled slash
  // would count as a difference.
  const QString folder = QDir::cleanPath(UpdateService::downloadDirectory());
  for (const Row& row : rows) {
    const QString name = UpdateService::installerFileName(QString::fromLatin1(row.url));
    EXPECT_EQ(name, QString::fromLatin1(row.name)) << row.url;
    // The file's parent must be the download folder itself, so a name that still held a separator
    // would fail here even if the table expected it.
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(name)).absolutePath(), folder) << row.url;
  }
}

TEST(UpdateService, StreamsTheFileWithProgressAndReplacesAnOldOne) {
  StreamingServer server;
  // Long enough to stream for a few hundred milliseconds: the network stack reports progress at
  // most every 50 ms, so a shorter download reports only its end.
  server.body = QByteArray(64 * 1024, 'x');
  UpdateService service = installed(QStringLiteral("1.0.0"));
  const QString folder = UpdateService::downloadDirectory();
  ASSERT_TRUE(QDir().mkpath(folder));
  // The same name as the last segment of the address below, so the download has to deal with an
  // existing file. Comparing the full content later shows that "old" was neither kept nor appended
  // to.
  QFile old(QDir(folder).filePath(QStringLiteral("o.deb")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  QList<double> seen;
  const QString path = runTask(service.downloadApk(server.url(QStringLiteral("/o.deb")), nullptr,
                                                   [&seen](double p) { seen << p; }));
  EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("o.deb")));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), server.body);
  // At least one report must come before the final one; a single 1.0 at the end would satisfy the
  // two checks that follow.
  ASSERT_GT(seen.size(), 1);
  EXPECT_DOUBLE_EQ(seen.last(), 1.0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The folder is the application's own.
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                               QFileDevice::ReadGroup | QFileDevice::WriteGroup),
            QFileDevice::Permissions());

  // Without a known size no progress is reported until the download completes.
  server.withLength = false;
  // The callbacks of both downloads write to this list, so the first one's values have to go
  // before the second is judged.
  seen.clear();
  runTask(service.downloadApk(server.url(QStringLiteral("/o.deb")), nullptr,
                              [&seen](double p) { seen << p; }));
  // Both outcomes are accepted, no report at all or a single 1.0 at the end; a fraction would mean
  // a size was made up.
  EXPECT_TRUE(seen.isEmpty() || seen == QList<double>{1.0}) << seen.size();
}

// The download host points at a closed port, so each check falls through to `manifestServer` at
// /app/version.json, and that is the path the tests count. The manifest offers an AppImage served
// by `installer`, which makes the update downloadable in the app.
class UpdateProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::FixedHosts hosts = ApiConfig::fixedHosts();
    hosts.downloadOrigin = QStringLiteral("http://127.0.0.1:1");
    ApiConfig::setFixedHosts(hosts);
    ApiConfig::setCurrentBaseUrl(manifestServer.baseUrl());
    manifestServer.on("GET", QStringLiteral("/app/version.json"), [this](const auto&) {
      return testing_support::ScriptedReply::json(
          200, Json{{"version", "2.0.0"}, {"downloads", {{"linux_appimage", installerUrl}}}});
    });
  }
  void TearDown() override { ApiConfig::resetForTests(); }

  // The check fills in the offered update, while observing hands the provider the service that
  // later downloads and resume checks use. Both steps are needed before `startDownload` can do
  // anything.
  void checkAndObserve() {
    runTask(provider.check(&service), std::chrono::seconds(30));
    provider.startObserving(&service);
  }

  testing_support::ScriptedServer manifestServer;
  StreamingServer installer;
  // Initialised from `installer`, so it must be declared after it. Likewise `provider` comes after
  // `service`, so it is destroyed first and never holds a pointer to a dead service.
  std::string installerUrl = installer.url(QStringLiteral("/Orvik.AppImage")).toStdString();
  UpdateService service = installed(QStringLiteral("1.0.0"));
  UpdateProvider provider;
};

TEST_F(UpdateProviderTest, DownloadsCancelsAndRetries) {
  checkAndObserve();
  ASSERT_TRUE(provider.available());
  EXPECT_TRUE(provider.canDownloadInApp());

  // Held mid-way: a second start does nothing, a cancel ends it as cancelled.
  installer.held = true;
  installer.body = QByteArray(64 * 1024, 'y');
  // The download is started without waiting for its end. The status is already `downloading` on
  // the next line, before the event loop has run, so it must be set ahead of the first suspension.
  spawn(provider.startDownload(), QStringLiteral("test"));
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::downloading);
  ASSERT_TRUE(QTest::qWaitFor([this] { return installer.requests == 1; }, 10000));
  spawn(provider.startDownload(), QStringLiteral("test"));
  // Time for a wrongly started second request to reach the server; without the wait the count
  // would be 1 either way.
  QTest::qWait(50);
  EXPECT_EQ(installer.requests, 1);
  provider.cancelDownload();
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return provider.downloadStatus() == DownloadStatus::cancelled; }, 10000));
  // A cancel is not a failure: it leaves no error text, and the partial download is not offered as
  // a file.
  EXPECT_EQ(provider.errorText(), std::nullopt);
  EXPECT_EQ(provider.downloadedFile(), std::nullopt);

  // Retried from cancelled: completes with the file, never opened by the provider.
  installer.held = false;
  QList<double> progress;
  QObject::connect(&provider, &ChangeNotifier::changed, &provider,
                   [this, &progress] { progress << provider.progress(); });
  runTask(provider.startDownload(), std::chrono::seconds(30));
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::completed);
  ASSERT_TRUE(provider.downloadedFile());
  EXPECT_EQ(QFileInfo(*provider.downloadedFile()).fileName(), QStringLiteral("Orvik.AppImage"));
  EXPECT_EQ(QFileInfo(*provider.downloadedFile()).size(), installer.body.size());
  // The provider hands over the file without the execute permission; making it runnable is not
  // part of the download.
  EXPECT_FALSE(QFileInfo(*provider.downloadedFile()).isExecutable());
  // More than two change signals, so listeners hear of the download while it runs and not just at
  // its start and end.
  EXPECT_GT(progress.size(), 2);

  provider.resetDownload();
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::idle);
  EXPECT_EQ(provider.progress(), 0);
  EXPECT_EQ(provider.downloadedFile(), std::nullopt);
}

TEST_F(UpdateProviderTest, FailuresGiveTheirCzechTexts) {
  checkAndObserve();
  // A broken connection is a network failure.
  installer.breakAfterHead = true;
  // The task ends normally even though the download fails: the provider turns the error into a
  // status and a text, and callers do not have to catch anything.
  runTask(provider.startDownload(), std::chrono::seconds(30));
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::failed);
  EXPECT_EQ(provider.errorText(), QStringLiteral("Chyba sítě při stahování"));

  // A download folder that cannot be made is unexpected.
  const QString appFolder = QFileInfo(UpdateService::downloadDirectory()).path();
  // The application folder is replaced by a plain file of the same path, so the download folder
  // inside it cannot be created. Its parent is made first, since otherwise the blocking file could
  // not be opened.
  QDir(appFolder).removeRecursively();
  QDir().mkpath(QFileInfo(appFolder).path());
  QFile blocker(appFolder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The connection has to work again, or the second failure would be the network one once more.
  // This start also shows that a failed download can be retried.
  installer.breakAfterHead = false;
  runTask(provider.startDownload(), std::chrono::seconds(30));
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::failed);
  EXPECT_EQ(provider.errorText(), QStringLiteral("Neočekávaná chyba při stahování"));
  // The blocking file would keep later tests from creating the download folder.
  QFile::remove(appFolder);

  // The time-out text; the failure kinds come from the client, the provider only names them.
  EXPECT_EQ(UpdateProvider::kTimeoutText, QStringLiteral("Vypršel časový limit stahování"));
}

TEST_F(UpdateProviderTest, ChecksAgainOnResumeAndDismissHidesForTheRun) {
  checkAndObserve();
  ASSERT_TRUE(provider.available());
  // The check in `checkAndObserve` has already asked, so later counts are measured against this
  // number and not against zero.
  const int asked = manifestServer.count("GET", QStringLiteral("/app/version.json"));
  provider.didChangeAppLifecycleState(Qt::ApplicationInactive);  // only focus lost
  provider.didChangeAppLifecycleState(Qt::ApplicationActive);
  QTest::qWait(100);
  EXPECT_EQ(manifestServer.count("GET", QStringLiteral("/app/version.json")), asked);
  // Only a return from hidden counts as a resume; the inactive-to-active change above asked
  // nothing.
  provider.didChangeAppLifecycleState(Qt::ApplicationHidden);
  provider.didChangeAppLifecycleState(Qt::ApplicationActive);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return manifestServer.count("GET", QStringLiteral("/app/version.json")) == asked + 1; },
      10000));

  provider.stopObserving();
  provider.didChangeAppLifecycleState(Qt::ApplicationHidden);
  provider.didChangeAppLifecycleState(Qt::ApplicationActive);
  QTest::qWait(100);
  EXPECT_EQ(manifestServer.count("GET", QStringLiteral("/app/version.json")), asked + 1);
  // Without a service nothing downloads.
  runTask(provider.startDownload());
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::idle);

  provider.dismiss();
  EXPECT_TRUE(provider.dismissed());
  // The service is passed in directly, so this check runs although observing has stopped. It finds
  // the same update again and must not bring the dismissed notice back.
  runTask(provider.check(&service), std::chrono::seconds(30));
  EXPECT_TRUE(provider.dismissed());
}
