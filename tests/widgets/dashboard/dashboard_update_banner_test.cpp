// The update banner and its download options sheet over a real update check and download: the
// in-application download is offered only for an installer this platform runs, and a finished
// download is offered by its folder, never by the file (opening the file would start it).

#include "widgets/dashboard/dashboard_update_banner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "providers/update_provider.h"
#include "services/update/update_service.h"
#include "support/run_task.h"
#include "support/scripted_server.h"

namespace {

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::waitUntil;

// The update check, the download and the banner are the real ones, talking to a scripted local
// server. Only the opening of addresses is replaced, by a function that records them in `opened`.
class UpdateBannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::FixedHosts hosts = ApiConfig::fixedHosts();
    hosts.downloadOrigin = QStringLiteral("http://127.0.0.1:1");  // the download host is down
    ApiConfig::setFixedHosts(hosts);
    // With the download host unreachable, the check has to get its manifest from the current base
    // address, which is the scripted server.
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    server.on("GET", QStringLiteral("/files/Orvik-2.0.deb"),
              ScriptedReply::text(200, installerBytes, "application/octet-stream"));
    // The replacement holds `this`, so it must be removed in TearDown before the fixture goes.
    // Returning true reports the address as opened.
    DashboardUpdateBanner::setUrlOpenerForTests([this](const QUrl& url) {
      opened << url;
      return true;
    });
    auto* layout = new QVBoxLayout(&window);
    banner = new DashboardUpdateBanner(&provider, &window);
    layout->addWidget(banner);
    layout->addStretch(1);
    window.resize(800, 600);
    window.show();
    // The sheet is looked up by its visibility over this window, so the window has to be on screen
    // before a test starts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The opener and the hosts are static state that would otherwise carry over into the next test.
  void TearDown() override {
    DashboardUpdateBanner::setUrlOpenerForTests({});
    ApiConfig::resetForTests();
  }

  // Offers the manifest's update and opens the download options.
  DashboardUpdateDownloadOptionsSheet* offer(const Json& manifest) {
    // The manifest is scripted again at each call, so one test can offer several in turn. A null
    // result means that no update was found or no sheet appeared; callers must assert on it before
    // use.
    server.on("GET", QStringLiteral("/app/version.json"), ScriptedReply::json(200, manifest));
    // The long limit leaves time for the unreachable download host to fail before the scripted
    // server is asked.
    runTask(provider.check(&service), std::chrono::seconds(30));
    provider.startObserving(&service);
    if (!provider.available()) return nullptr;
    banner->primaryButton()->click();
    DashboardUpdateDownloadOptionsSheet* sheet = nullptr;
    // The sheet need not exist as soon as the click returns, so the search is repeated while the
    // event loop runs.
    const bool opened = QTest::qWaitFor([&] {
      sheet = openSheet();
      return sheet != nullptr;
    });
    return opened ? sheet : nullptr;
  }
  // The sheet shown over the window; a closed one is hidden until it is deleted.
  DashboardUpdateDownloadOptionsSheet* openSheet() {
    for (auto* sheet : window.findChildren<DashboardUpdateDownloadOptionsSheet*>()) {
      if (sheet->isVisibleTo(&window)) return sheet;
    }
    return nullptr;
  }
  bool sheetOpen() { return openSheet() != nullptr; }
  // Manifests carry absolute addresses, and the server's base is known only at run time, so they
  // are put together here.
  std::string url(const char* path) const {
    return (server.baseUrl() + QLatin1String(path)).toStdString();
  }

  testing_support::ScriptedServer server;
  QByteArray installerBytes = QByteArray(40 * 1024, 'i');
  // The installed version is fixed at 1.0.0, so the manifests' 2.0.0 counts as newer.
  UpdateService service{[] { return QStringLiteral("1.0.0"); }};
  UpdateProvider provider;
  // Declared after the provider so that it is destroyed first: the banner is the window's child
  // and holds a pointer to the provider.
  QWidget window;
  DashboardUpdateBanner* banner = nullptr;
  QList<QUrl> opened;
};

TEST_F(UpdateBannerTest, InAppDownloadIsOfferedOnlyForInstallersOfThisPlatform) {
  struct Row {
    const char* label;
    Json manifest;
    bool inApp;
  };
  // An AppImage, a deb and a tar.gz can be downloaded inside the application, and so can a direct
  // address ending in .deb. With only Windows files the sheet still opens, but it has no such
  // entry.
  const std::vector<Row> rows = {
      {"AppImage",
       {{"version", "2.0.0"}, {"downloads", {{"linux_appimage", url("/files/Orvik.AppImage")}}}},
       true},
      {"deb",
       {{"version", "2.0.0"}, {"downloads", {{"linux_deb", url("/files/Orvik-2.0.deb")}}}},
       true},
      {"tar.gz",
       {{"version", "2.0.0"}, {"downloads", {{"linux_tar_gz", url("/files/orvik.tar.gz")}}}},
       true},
      {"direct deb", {{"version", "2.0.0"}, {"download_url", url("/files/Orvik-2.0.deb")}}, true},
      {"windows installers and a page",
       {{"version", "2.0.0"},
        {"downloads",
         {{"windows_msix", url("/files/o.msix")}, {"windows_zip", url("/files/o.zip")}}},
        {"downloads_page", url("/download")}},
       false},
      {"direct executable of another platform",
       {{"version", "2.0.0"}, {"download_url", url("/files/Orvik.exe")}},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DashboardUpdateDownloadOptionsSheet* sheet = offer(row.manifest);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Aktualizace 2.0.0"));
    // An entry that is not offered is a null pointer rather than a disabled button, so its
    // subtitle is read only after a check.
    EXPECT_EQ(sheet->downloadInAppEntry() != nullptr, row.inApp);
    if (sheet->downloadInAppEntry()) {
      EXPECT_EQ(sheet->downloadInAppEntry()->findChild<QLabel*>(QStringLiteral("subtitle"))->text(),
                QStringLiteral("Stáhne instalátor a otevře jeho složku"));
    }
    // The browser entry closes the sheet and opens the offered address.
    opened.clear();
    sheet->openInBrowserEntry()->click();
    // The sheet must be gone before the next row, or `openSheet` could return this one instead of
    // the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }));
    ASSERT_EQ(opened.size(), 1);
    // The expected address is the one the provider chose from the manifest, so the check also
    // holds for the rows without an installer for this platform.
    EXPECT_EQ(opened[0], QUrl(provider.available()->downloadUrl));
    // Going to the browser must not start a download in the application as well.
    EXPECT_EQ(provider.downloadStatus(), DownloadStatus::idle);
  }

  AppLocalizations::setLocale(QStringLiteral("en"));
  // A sheet built directly, with empty callbacks, is enough to check the English texts; nothing on
  // it is clicked.
  DashboardUpdateDownloadOptionsSheet sheet(QStringLiteral("2.0.0"), true, {}, {});
  EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Update 2.0.0"));
  EXPECT_EQ(sheet.downloadInAppEntry()->findChild<QLabel*>(QStringLiteral("subtitle"))->text(),
            QStringLiteral("Downloads the installer and opens its folder"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

TEST_F(UpdateBannerTest, FinishedDownloadIsOfferedByItsFolderNeverByTheFile) {
  DashboardUpdateDownloadOptionsSheet* sheet =
      offer({{"version", "2.0.0"}, {"downloads", {{"linux_deb", url("/files/Orvik-2.0.deb")}}}});
  ASSERT_TRUE(sheet && sheet->downloadInAppEntry());
  sheet->downloadInAppEntry()->click();
  ASSERT_TRUE(
      waitUntil([&] { return provider.downloadStatus() == DownloadStatus::completed; }, 30000));
  EXPECT_FALSE(sheetOpen());
  ASSERT_TRUE(provider.downloadedFile());
  const QFileInfo file(*provider.downloadedFile());
  // The dot inside the name becomes an underscore and the one before the extension stays:
  // "Orvik-2.0.deb" is saved as "Orvik-2_0.deb".
  EXPECT_EQ(file.fileName(), QStringLiteral("Orvik-2_0.deb"));
  EXPECT_EQ(file.size(), installerBytes.size());
  // The download is stored without the right to execute, so the user has to decide to run it.
  EXPECT_FALSE(file.isExecutable());
  EXPECT_TRUE(opened.isEmpty());  // nothing opened by itself

  EXPECT_EQ(banner->textLabel()->text(), QStringLiteral("Staženo: Orvik-2_0.deb"));
  EXPECT_EQ(banner->primaryButton()->text(), QStringLiteral("Otevřít složku"));
  banner->primaryButton()->click();
  ASSERT_EQ(opened.size(), 1);
  // `absolutePath` is the folder and `absoluteFilePath` the file itself. The second check rules
  // out the file explicitly, because opening that would start the installer.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(file.absolutePath()));
  EXPECT_NE(opened[0], QUrl::fromLocalFile(file.absoluteFilePath()));
  // Comparing as QDir ignores differences in spelling such as a trailing slash.
  EXPECT_EQ(QDir(file.absolutePath()), QDir(UpdateService::downloadDirectory()));
  // Opening the folder changes nothing: the file stays offered until the user resets.
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::completed);
  EXPECT_TRUE(file.exists());
}

TEST(DashboardUpdateBannerRowTest, EachDownloadStateShowsItsTextButtonAndBar) {
  const QString none;
  // Each row holds the state passed in, then the text, button, close mark and bar expected from
  // it. The bar counts in thousandths while the text rounds to whole percent: 0.456 gives 456 and
  // "46 %". An empty `barValue` beside a shown bar means progress is not known yet, and an empty
  // `action` means no button, as when the finished file is gone.
  const struct {
    const char* label;
    DownloadStatus status;
    double progress;
    std::optional<QString> error, file;
    QString text;
    std::optional<QString> action;
    bool closable, bar;
    std::optional<int> barValue;
  } cases[] = {
      {"offered",
       DownloadStatus::idle,
       0,
       {},
       {},
       "Dostupná nová verze 2.0.0",
       "Stáhnout",
       true,
       false,
       {}},
      {"cancelled",
       DownloadStatus::cancelled,
       0.3,
       {},
       {},
       "Dostupná nová verze 2.0.0",
       "Stáhnout",
       true,
       false,
       {}},
      {"partway",
       DownloadStatus::downloading,
       0.456,
       {},
       {},
       "Stahování... 46 %",
       "Zrušit",
       false,
       true,
       456},
      {"no progress yet",
       DownloadStatus::downloading,
       0,
       {},
       {},
       "Stahování... 0 %",
       "Zrušit",
       false,
       true,
       {}},
      {"failed with a reason",
       DownloadStatus::failed,
       0.5,
       UpdateProvider::kTimeoutText,
       {},
       UpdateProvider::kTimeoutText,
       "Zkusit znovu",
       true,
       false,
       {}},
      {"failed without one",
       DownloadStatus::failed,
       0,
       {},
       {},
       "Stahování selhalo",
       "Zkusit znovu",
       true,
       false,
       {}},
      {"done",
       DownloadStatus::completed,
       1,
       {},
       QStringLiteral("/tmp/dl/Orvik-2_0.deb"),
       "Staženo: Orvik-2_0.deb",
       "Otevřít složku",
       true,
       false,
       {}},
      {"done, file gone", DownloadStatus::completed, 1, {}, {}, "Staženo: ", {}, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The row is worked out from its arguments and the current language alone, so every state can
    // be checked without a download.
    const DashboardUpdateBannerRow row =
        dashboardUpdateBannerRow(c.status, c.progress, c.error, c.file, QStringLiteral("2.0.0"));
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.action, c.action);
    EXPECT_EQ(row.closable, c.closable);
    EXPECT_EQ(row.showsBar, c.bar);
    EXPECT_EQ(row.barValue, c.barValue);
  }
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(
      dashboardUpdateBannerRow(DownloadStatus::failed, 0, {}, {}, QStringLiteral("2.0.0")).text,
      QStringLiteral("Download failed"));
  EXPECT_EQ(
      dashboardUpdateBannerRow(DownloadStatus::downloading, 0.456, {}, {}, QStringLiteral("2.0.0"))
          .text,
      QStringLiteral("Downloading... 46 %"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

// The banner over a running download shows the row of its progress.
TEST_F(UpdateBannerTest, ADownloadInProgressShowsItsShareAndABar) {
  // The head goes out, the body never: the download runs with no progress yet.
  ScriptedReply stalled = ScriptedReply::text(200, installerBytes, "application/octet-stream");
  // The body would go out in 40 pieces of 1024 bytes, but the hold is never lifted, so the state
  // cannot move on before the checks are done.
  stalled.chunkBytes = 1024;
  stalled.streamHeld = [] { return true; };
  server.on("GET", QStringLiteral("/files/slow.deb"), stalled);
  DashboardUpdateDownloadOptionsSheet* sheet =
      offer({{"version", "2.0.0"}, {"downloads", {{"linux_deb", url("/files/slow.deb")}}}});
  ASSERT_TRUE(sheet && sheet->downloadInAppEntry());
  sheet->downloadInAppEntry()->click();
  ASSERT_TRUE(waitUntil([&] { return provider.downloadStatus() == DownloadStatus::downloading; }));
  EXPECT_EQ(banner->textLabel()->text(), QStringLiteral("Stahování... 0 %"));
  EXPECT_TRUE(banner->progressBar()->isVisibleTo(banner));
  // A QProgressBar with minimum and maximum both 0 shows a busy indicator. This is how the banner
  // draws a row that has a bar but no value.
  EXPECT_EQ(banner->progressBar()->maximum(), 0);  // runs without a value
  // A running download cannot be dismissed, only cancelled with the main button.
  EXPECT_FALSE(banner->closeButton()->isVisibleTo(banner));
  banner->primaryButton()->click();  // "Zrušit"
  // Cancelling takes effect through the event loop, so the state is awaited. The banner then
  // returns to the plain offer and the download can be started again.
  ASSERT_TRUE(waitUntil([&] { return provider.downloadStatus() == DownloadStatus::cancelled; }));
  EXPECT_FALSE(banner->progressBar()->isVisibleTo(banner));
  EXPECT_EQ(banner->primaryButton()->text(), QStringLiteral("Stáhnout"));
}

}  // namespace
