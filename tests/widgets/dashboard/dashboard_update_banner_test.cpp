// The update banner and its download options sheet over a real update check and download: the
// in-application download is offered only for an installer this platform runs, and a finished
// download is offered by its folder, never by the file (opening the file would start it).

#include "widgets/dashboard/dashboard_update_banner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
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

class UpdateBannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::FixedHosts hosts = ApiConfig::fixedHosts();
    hosts.downloadOrigin = QStringLiteral("http://127.0.0.1:1");  // the download host is down
    ApiConfig::setFixedHosts(hosts);
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    server.on("GET", QStringLiteral("/files/Orvik-2.0.deb"),
              ScriptedReply::text(200, installerBytes, "application/octet-stream"));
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    DashboardUpdateBanner::setUrlOpenerForTests({});
    ApiConfig::resetForTests();
  }

  // Offers the manifest's update and opens the download options.
  DashboardUpdateDownloadOptionsSheet* offer(const Json& manifest) {
    server.on("GET", QStringLiteral("/app/version.json"), ScriptedReply::json(200, manifest));
    runTask(provider.check(&service), std::chrono::seconds(30));
    provider.startObserving(&service);
    if (!provider.available()) return nullptr;
    banner->primaryButton()->click();
    DashboardUpdateDownloadOptionsSheet* sheet = nullptr;
    QTest::qWaitFor([&] {
      sheet = openSheet();
      return sheet != nullptr;
    });
    return sheet;
  }
  // The sheet shown over the window; a closed one is hidden until it is deleted.
  DashboardUpdateDownloadOptionsSheet* openSheet() {
    for (auto* sheet : window.findChildren<DashboardUpdateDownloadOptionsSheet*>()) {
      if (sheet->isVisibleTo(&window)) return sheet;
    }
    return nullptr;
  }
  bool sheetOpen() { return openSheet() != nullptr; }
  std::string url(const char* path) const {
    return (server.baseUrl() + QLatin1String(path)).toStdString();
  }

  testing_support::ScriptedServer server;
  QByteArray installerBytes = QByteArray(40 * 1024, 'i');
  UpdateService service{[] { return QStringLiteral("1.0.0"); }};
  UpdateProvider provider;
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
    EXPECT_EQ(sheet->downloadInAppEntry() != nullptr, row.inApp);
    if (sheet->downloadInAppEntry()) {
      EXPECT_EQ(sheet->downloadInAppEntry()->findChild<QLabel*>(QStringLiteral("subtitle"))->text(),
                QStringLiteral("Stáhne instalátor a otevře jeho složku"));
    }
    // The browser entry closes the sheet and opens the offered address.
    opened.clear();
    sheet->openInBrowserEntry()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(provider.available()->downloadUrl));
    EXPECT_EQ(provider.downloadStatus(), DownloadStatus::idle);
  }

  AppLocalizations::setLocale(QStringLiteral("en"));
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
  EXPECT_EQ(file.fileName(), QStringLiteral("Orvik-2_0.deb"));
  EXPECT_EQ(file.size(), installerBytes.size());
  EXPECT_FALSE(file.isExecutable());
  EXPECT_TRUE(opened.isEmpty());  // nothing opened by itself

  EXPECT_EQ(banner->textLabel()->text(), QStringLiteral("Staženo: Orvik-2_0.deb"));
  EXPECT_EQ(banner->primaryButton()->text(), QStringLiteral("Otevřít složku"));
  banner->primaryButton()->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(file.absolutePath()));
  EXPECT_NE(opened[0], QUrl::fromLocalFile(file.absoluteFilePath()));
  EXPECT_EQ(QDir(file.absolutePath()), QDir(UpdateService::downloadDirectory()));
  // Opening the folder changes nothing: the file stays offered until the user resets.
  EXPECT_EQ(provider.downloadStatus(), DownloadStatus::completed);
  EXPECT_TRUE(file.exists());
}

}  // namespace
