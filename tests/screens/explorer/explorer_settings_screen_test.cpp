// The explorer settings page over the real explorer holder: its sections by the user's role, the
// interval chips, the intensity and its legend, the administrator's limit, the unsent records'
// row, and the sharing lists fetched once the page is up.

#include "screens/explorer/explorer_settings_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>

#include "platform/image_cache/image_cache.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "screens/explorer/explorer_settings_env.h"
#include "screens/explorer/explorer_settings_pending_screen.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/settings/settings_adaptive_layout.h"

namespace {

using explorer_settings_test::kAt;
using explorer_settings_test::kWait;

// Puts fakes at the edges of the page: position, tile download, cache clearing and page pushing go
// to members that a test sets or reads, while the holder behind the page is real. The download and
// the clearing wait on steps and clearDone, so a test can stop them midway and look at the page.
class ExplorerSettingsScreenTest : public explorer_settings_test::ExplorerSettingsEnv {
 protected:
  WorldExplorerSettingsScreen* open() {
    WorldExplorerSettingsScreen::Services services;
    services.explorer = explorer.get();
    services.isAdmin = [this] { return admin; };
    services.authChanged = &auth;
    // Takes ownership of the pushed page; a further push would delete the one before.
    services.pushPage = [this](QWidget* page) { pushed.reset(page); };
    // Read when the page asks, so a test can move the user while the page is open.
    services.position = [this] { return position; };
    // The area and zoom levels are ignored: the fake handles downloadTiles tiles however many the
    // page has counted.
    services.download = [this](geo::GeoBox, int, int, std::function<void(double)> progress,
                               std::function<bool()> cancelled) {
      return fakeDownload(std::move(progress), std::move(cancelled));
    };
    // Left unset for the real cache, so the page falls back to its own way of clearing.
    if (!realTileCache) services.clearCache = [this] { return fakeClear(); };
    return show(new WorldExplorerSettingsScreen(services));
  }
  static QStringList titles(WorldExplorerSettingsScreen* screen) {
    QStringList out;
    for (const SettingsSection& section : screen->layout()->sections()) out << section.title;
    return out;
  }
  // Keeps the order of findChildren, so tests can pick a chip by its index. Call it again after a
  // change, since the page may have shown, hidden or rebuilt buttons.
  static QList<QAbstractButton*> shownButtons(QWidget* screen, const QString& name) {
    QList<QAbstractButton*> out;
    for (auto* button : screen->findChildren<QAbstractButton*>(name)) {
      if (button->isVisibleTo(screen)) out << button;
    }
    return out;
  }
  static QStringList texts(const QList<QAbstractButton*>& buttons) {
    QStringList out;
    for (auto* button : buttons) out << button->text();
    return out;
  }
  static QStringList checked(const QList<QAbstractButton*>& buttons) {
    QStringList out;
    for (auto* button : buttons) {
      if (button->isChecked()) out << button->text();
    }
    return out;
  }

  // Handles `downloadTiles` tiles, one each time `step` is raised, failing the first
  // `failingTiles`; answers how many failed.
  QCoro::Task<int> fakeDownload(std::function<void(double)> progress,
                                std::function<bool()> cancelled) {
    // downloads counts starts and finished counts runs that got through the last tile; a cancelled
    // run raises the first but not the second.
    ++downloads;
    int failed = 0;
    for (int i = 0; i < downloadTiles; ++i) {
      // Cancelling is noticed between tiles. A cancel while tile i waits lets that tile complete,
      // and the loop leaves before tile i + 1.
      if (cancelled()) co_return failed;
      while (steps <= i) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
      if (i < failingTiles) ++failed;
      // Failed tiles count as handled too. With four tiles the values are 0.25, 0.5, 0.75 and 1,
      // which a double holds exactly, so tests may compare them with ==.
      progress(double(i + 1) / downloadTiles);
    }
    ++finished;
    co_return failed;
  }
  // Ends once `clearDone` is raised, failing when `clearFails`.
  QCoro::Task<void> fakeClear() {
    // Counted before the wait, so a test can tell that the clearing has begun while it is still
    // held.
    ++clears;
    while (!clearDone) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    // Thrown after the wait, so the failing case also passes through the busy state first.
    if (clearFails) throw std::runtime_error("the cache folder is read-only");
  }
  // The download's closing message, once the snack bar shows it.
  static QString snackText(QWidget* screen) {
    SnackBar* bar = SnackBarHost::of(screen)->current();
    // The prefix fits the closing messages of a completed download and leaves out the one for a
    // cancelled download, which begins differently.
    if (bar && bar->text().startsWith(QStringLiteral("Stažen"))) return bar->text();
    return {};
  }

  ChangeNotifier auth;
  std::unique_ptr<QWidget> pushed;
  std::optional<GeoPoint> position;
  int downloadTiles = 4;
  int failingTiles = 0;
  // How many tiles may complete. At 1 the fake finishes the first tile and waits in the second; at
  // 4 it runs to the end.
  int steps = 0;
  int downloads = 0;
  int finished = 0;
  // Has to be set before open(), which decides there whether to plug in the fake clearing.
  bool realTileCache = false;
  int clears = 0;
  bool clearDone = false;
  bool clearFails = false;
};

TEST_F(ExplorerSettingsScreenTest, TheAdminSectionFollowsTheRoleAtOnce) {
  WorldExplorerSettingsScreen* screen = open();
  // The sections without the administrator's one, in order. Other tests select by index in this
  // list: 4 is the records section, and 5 exists for an administrator alone.
  const QStringList five = {"Záznam trasy", "Mapa", "Sdílení mé polohy", "Offline mapy",
                            "Trasy a záznamy"};
  EXPECT_EQ(titles(screen), five);
  admin = true;
  // Changing the flag tells the page nothing; the notification makes it ask for the role again.
  // The titles are compared with no wait in between, so the sections must change within the call.
  auth.notifyListeners();
  EXPECT_EQ(titles(screen), five + QStringList{"Admin"});
  admin = false;
  auth.notifyListeners();
  EXPECT_EQ(titles(screen), five);
}

TEST_F(ExplorerSettingsScreenTest, IntervalChipsShowOnlyWhileTrailsAreOnAndKeepTheHoldersValue) {
  WorldExplorerSettingsScreen* screen = open();
  const QString chip = QStringLiteral("explorerIntervalChip");
  // The checks below rely on trails being on by default, so the test stops here if that changes.
  ASSERT_TRUE(explorer->trailEnabled());
  EXPECT_EQ(texts(shownButtons(screen, chip)), QStringList({"10 s", "30 s", "1 min", "5 min"}));
  EXPECT_EQ(checked(shownButtons(screen, chip)), QStringList{"10 s"});

  // The third chip, 1 min, must reach the holder as 60 seconds.
  shownButtons(screen, chip)[2]->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->trailInterval() == 60; }, kWait));
  EXPECT_EQ(checked(shownButtons(screen, chip)), QStringList{"1 min"});
  // The selected chip tapped again stays selected; nothing changes.
  shownButtons(screen, chip)[2]->click();
  QApplication::processEvents();
  EXPECT_EQ(explorer->trailInterval(), 60);
  EXPECT_EQ(checked(shownButtons(screen, chip)), QStringList{"1 min"});

  auto* trail = screen->findChild<QCheckBox*>(QStringLiteral("explorerTrailEnabled"));
  ASSERT_NE(trail, nullptr);
  // Hiding the chips follows the holder's value, and switching trails on again must bring back all
  // four.
  trail->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->trailEnabled(); }, kWait));
  EXPECT_TRUE(shownButtons(screen, chip).isEmpty());
  trail->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownButtons(screen, chip).size() == 4; }, kWait));
}

TEST_F(ExplorerSettingsScreenTest, TheIntensityReadsInPercentAndTintsTheLegend) {
  WorldExplorerSettingsScreen* screen = open();
  auto* value = screen->findChild<QLabel*>(QStringLiteral("explorerOpacityValue"));
  EXPECT_EQ(value->text(), QStringLiteral("55 %"));
  for (auto* dot : screen->findChildren<QLabel*>(QStringLiteral("explorerLegendDot"))) {
    // 55 % of the full alpha 255 is 140.25, kept as 140.
    EXPECT_EQ(dot->property("dotAlpha").toInt(), 140);
    // Checks the drawn pixel as well as the property, at the centre, where the smoothed edge of
    // the dot cannot change its alpha.
    EXPECT_EQ(dot->pixmap().toImage().pixelColor(dot->pixmap().toImage().rect().center()).alpha(),
              140);
  }
  // Slider position 4 means 0.2, or 5 % a step, and 0.2 × 255 gives the 51 expected below. The
  // opacity is compared with a tolerance, as such fractions are not exact in a double.
  screen->opacitySlider()->setValue(4);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return std::abs(explorer->hexOpacity() - 0.2) < 1e-9; }, kWait));
  EXPECT_EQ(value->text(), QStringLiteral("20 %"));
  EXPECT_EQ(
      screen->findChild<QLabel*>(QStringLiteral("explorerLegendDot"))->property("dotAlpha").toInt(),
      51);
}

TEST_F(ExplorerSettingsScreenTest, TheAdministratorPicksTheAccuracyLimit) {
  // Set before open(), so the sixth section is there to be selected by index 5.
  admin = true;
  WorldExplorerSettingsScreen* screen = open();
  screen->layout()->select(5);
  QApplication::processEvents();
  const QString chip = QStringLiteral("explorerAccuracyChip");
  EXPECT_EQ(texts(shownButtons(screen, chip)),
            QStringList({"±50 m", "±60 m", "±80 m", "±120 m", "±200 m"}));
  EXPECT_EQ(checked(shownButtons(screen, chip)), QStringList{"±60 m"});
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("explorerAccuracyValue"))->text(),
            QStringLiteral("±60 m"));
  // The hint names the limit other users have, which stays at ±60 m whatever the administrator
  // picks.
  EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("explorerAdminHint"))
                  ->text()
                  .contains(QStringLiteral("mají pevně ±60 m;")));
  // No fix yet: neither reading is shown.
  for (auto* reading : screen->findChildren<QLabel*>(QStringLiteral("explorerGpsReading")))
    EXPECT_FALSE(reading->isVisibleTo(screen));

  // Index 3 is the ±120 m chip; the holder, the checked chip and the value label must all follow
  // it.
  shownButtons(screen, chip)[3]->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->debugMaxGpsAccuracyMeters() == 120; }, kWait));
  EXPECT_EQ(checked(shownButtons(screen, chip)), QStringList{"±120 m"});
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("explorerAccuracyValue"))->text(),
            QStringLiteral("±120 m"));
}

TEST_F(ExplorerSettingsScreenTest, TheAdministratorsGpsReadingsShowOnlyWhatIsKnown) {
  admin = true;
  // The holder owns the source. This pointer turns null when the source is destroyed, so the test
  // never sends through a dead one.
  QPointer<FakePositionSource> gps;
  // Installed before tracking starts, since the start is what asks for a source. Permission is
  // granted from the outset, so no request stands in the way.
  explorer->setPositionSourceFactory([&gps](const QString&) -> std::unique_ptr<PositionSource> {
    auto made = std::make_unique<FakePositionSource>();
    made->permission = LocationPermission::always;
    made->afterRequest = LocationPermission::always;
    gps = made.get();
    return made;
  });
  WorldExplorerSettingsScreen* screen = open();
  runTask(explorer->startTracking());
  ASSERT_TRUE(gps);
  const QString reading = QStringLiteral("explorerGpsReading");
  struct Step {
    const char* name;
    double accuracy;
    QStringList shown;
  };
  // Each fix a little further on, past the source's distance filter; the limit is ±60 m.
  const Step steps[] = {
      {"a fix within the limit", 8, {"teď ±8 m"}},
      {"a fix past the limit", 140.4, {"teď ±140 m", "poslední odmítnuto ±140 m"}},
      {"a good fix keeps the last refusal", 9, {"teď ±9 m", "poslední odmítnuto ±140 m"}},
      {"a fix without an accuracy",
       std::numeric_limits<double>::quiet_NaN(),
       {"poslední odmítnuto ±140 m"}},
  };
  double north = 0;
  // The limit splits the readings: 8 and 9 are accepted, 140.4 is refused and shown rounded as
  // 140. The refusal stays on show after a good reading. NaN means the accuracy is unknown, so the
  // current reading disappears and the refusal alone remains.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    north += 50;
    PositionFix fix;
    fix.time = clock.now();
    // A degree of latitude is about 111320 metres, so 50 metres more each time moves the position
    // north by roughly 0.00045 degrees.
    fix.latitude = 49.6 + north / 111320.0;
    fix.longitude = 15.58;
    fix.accuracy = step.accuracy;
    fix.speed = 1;
    gps->send(fix);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownLabels(screen, reading) == step.shown; }, kWait))
        << shownLabels(screen, reading).join(u',').toStdString();
  }
  // No new position is sent here: the reading already on show has to be translated by itself.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return shownLabels(screen, reading) == QStringList{"last rejected ±140 m"}; }, kWait))
      << shownLabels(screen, reading).join(u',').toStdString();
  runTask(explorer->stopTracking());
}

TEST_F(ExplorerSettingsScreenTest, ThePendingRowCountsTheUnsentRecordsAndOpensTheirPage) {
  WorldExplorerSettingsScreen* screen = open();
  auto* subtitle = screen->findChild<QLabel*>(QStringLiteral("explorerPendingSubtitle"));
  EXPECT_EQ(subtitle->text(), QStringLiteral("Vše odesláno"));
  for (int i = 0; i < 7; ++i) storeCell(QStringLiteral("cell%1").arg(i), kAt.addSecs(i), "walk");
  // The cells went straight into the box, so the holder has to notify before the page counts them
  // again. The subtitle must be right as soon as this call returns.
  explorer->notifyListeners();
  EXPECT_EQ(subtitle->text(), QStringLiteral("7 záznamů čeká na odeslání"));

  AppLocalizations::setLocale(QStringLiteral("en"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Looked up afresh on each try, because the change of language may rebuild the label and
        // leave the earlier pointer dangling.
        auto* now = screen->findChild<QLabel*>(QStringLiteral("explorerPendingSubtitle"));
        return now && now->text() == QStringLiteral("7 records pending");
      },
      kWait));
  screen->layout()->select(4);
  QApplication::processEvents();
  QAbstractButton* row = nullptr;
  for (auto* button : screen->findChildren<QAbstractButton*>()) {
    // The row is found by its accessible name, which is English here because the locale was
    // switched above.
    if (button->accessibleName() == QStringLiteral("Pending records")) row = button;
  }
  ASSERT_NE(row, nullptr);
  row->click();
  // A null result covers both no page pushed and a page of another type.
  ASSERT_NE(dynamic_cast<WorldExplorerPendingDebugScreen*>(pushed.get()), nullptr);
}

TEST_F(ExplorerSettingsScreenTest, TheSharingListsAreFetchedOnceThePageIsUp) {
  // Taken before open(), so requests from the sign-in and the setup cannot pass for the page's
  // own.
  const qsizetype before = server.requests().size();
  open();
  const auto asked = [&](const char* path) {
    for (qsizetype i = before; i < server.requests().size(); ++i) {
      if (server.requests()[i].path == QLatin1String(path)) return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Both lists must have been asked for, in either order.
        return asked("/api/v2/explorer/sharing/outgoing") &&
               asked("/api/v2/explorer/sharing/scopes");
      },
      kWait));
}

TEST_F(ExplorerSettingsScreenTest, TheOfflineEstimateCountsTilesAndRefusesMoreThanTheCacheHolds) {
  WorldExplorerSettingsScreen* screen = open();
  struct Case {
    double km;
    int lo, hi;
    // Null leaves the estimate's text unchecked for that case; the other checks still run.
    const char* estimate;
    const char* zoom;
    bool tooLarge;
  };
  // Without a position the area lies at latitude 50.
  for (const Case& c :
       {Case{10, 10, 15, "Odhadovaný počet dlaždic: ~940 (~37 MB)", "10–15", false},
        Case{5, 8, 8, "Odhadovaný počet dlaždic: ~2 (~0 MB)", "8–8", false},
        Case{5, 12, 12, nullptr, "12–12", false},
        Case{30, 8, 17, "Odhadovaný počet dlaždic: ~126774 (~4952 MB)", "8–17", true}}) {
    // The sizes agree with 40 KB a tile: 940 × 40 / 1024 is 36.7, shown as 37, two tiles round to
    // 0, and 126774 × 40 / 1024 comes to 4952.
    SCOPED_TRACE(c.zoom);
    screen->setDownloadArea(c.km, c.lo, c.hi);
    if (c.estimate) {
      EXPECT_EQ(screen->estimateLabel()->text(), QString::fromUtf8(c.estimate));
    }
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("explorerDownloadZoom"))->text(),
              QString::fromUtf8(c.zoom));
    EXPECT_EQ(
        screen->findChild<QLabel*>(QStringLiteral("explorerDownloadTooLarge"))->isVisibleTo(screen),
        c.tooLarge);
    // Without a position the button stays disabled, even when the estimate fits the cache.
    EXPECT_FALSE(screen->downloadButton()->isEnabled()) << "no position";
  }
  // Setting the member does not tell the page; the setDownloadArea call after it makes the page
  // read the position and decide about the button again.
  position = GeoPoint{49.6, 15.58};
  screen->setDownloadArea(10, 10, 15);
  EXPECT_TRUE(screen->downloadButton()->isEnabled());
  screen->setDownloadArea(30, 8, 17);
  EXPECT_FALSE(screen->downloadButton()->isEnabled()) << "past the cache's 5000 tiles";
}

TEST_F(ExplorerSettingsScreenTest, TheEstimateIsCountedAtTheRealPlaceAndARefusalSaysWhy) {
  // 30 km at zoom 15 around latitude 45.1: within the cache at longitude 0, past it at 14.4,
  // where the box covers one more column of tiles.
  const auto tilesAt = [](double lng) {
    return CachedNetworkTileProvider::countTiles(
        WorldExplorerSettingsScreen::areaAround(45.1, lng, 30), 15, 15);
  };
  // The two places must lie on either side of the limit, or the rest would prove nothing; these
  // checks stop the test if the way of counting tiles changes.
  ASSERT_LE(tilesAt(0), WorldExplorerSettingsScreen::kCacheTiles);
  ASSERT_GT(tilesAt(14.4), WorldExplorerSettingsScreen::kCacheTiles);
  QLabel* tooLarge = nullptr;

  position = GeoPoint{45.1, 14.4};
  WorldExplorerSettingsScreen* screen = open();
  tooLarge = screen->findChild<QLabel*>(QStringLiteral("explorerDownloadTooLarge"));
  screen->setDownloadArea(30, 15, 15);
  // The estimate must come from the count at longitude 14.4. One made for longitude 0 would give
  // fewer tiles and let the download through.
  EXPECT_EQ(screen->estimateLabel()->text(),
            WorldExplorerSettingsScreen::estimateText(tilesAt(14.4)));
  EXPECT_TRUE(tooLarge->isVisibleTo(screen));
  EXPECT_FALSE(screen->downloadButton()->isEnabled());

  // Moved since the estimate, to where the area is past the cache: the press says why.
  position = GeoPoint{45.1, 0};
  screen->setDownloadArea(30, 15, 15);
  // The press below needs an enabled button, because a click on a disabled one does nothing and
  // would show no message.
  ASSERT_TRUE(screen->downloadButton()->isEnabled());
  // No setDownloadArea follows, so the page still holds the estimate for longitude 0 and must
  // count again when the button is pressed.
  position = GeoPoint{45.1, 14.4};
  screen->downloadButton()->click();
  const auto shown = [screen] {
    SnackBar* bar = SnackBarHost::of(screen)->current();
    return bar ? bar->text() : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().isEmpty(); }, kWait));
  EXPECT_EQ(shown(), WorldExplorerSettingsScreen::tooLargeText());
  EXPECT_FALSE(screen->isDownloading());
  // The refusal comes before the download service is called, and the press also brings the warning
  // and the disabled button up to date.
  EXPECT_EQ(downloads, 0);
  EXPECT_TRUE(tooLarge->isVisibleTo(screen));
  EXPECT_FALSE(screen->downloadButton()->isEnabled());
}

TEST_F(ExplorerSettingsScreenTest, TheDownloadMovesPerTileTellsFailuresAndStopsOnCancel) {
  position = GeoPoint{50, 14.4};
  WorldExplorerSettingsScreen* screen = open();
  screen->setDownloadArea(5, 12, 12);
  // The page's own count, used in its closing message. The fake handles four tiles regardless, so
  // the progress below goes by four and not by this number.
  const qint64 tiles = CachedNetworkTileProvider::countTiles(
      WorldExplorerSettingsScreen::areaAround(50, 14.4, 5), 12, 12);
  failingTiles = 1;
  screen->downloadButton()->click();
  // With steps at 0 the fake waits in its first tile, which keeps the running state in place for
  // the checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isDownloading(); }, kWait));
  EXPECT_FALSE(screen->downloadButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->findChild<QSlider*>(QStringLiteral("explorerDownloadRadius"))->isEnabled());
  steps = 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->downloadProgress() == 0.25; }, kWait));
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("explorerDownloadPercent"))->text(),
            QStringLiteral("25 %"));
  steps = 4;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDownloading(); }, kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snackText(screen).isEmpty(); }, kWait));
  // The fake answers 1 failed tile, so the message gives one less than the page's count out of
  // that count.
  EXPECT_EQ(snackText(screen),
            QStringLiteral("Staženo %1 z %2 dlaždic (5 km, zoom 12–12), 1 se nepodařilo stáhnout")
                .arg(tiles - 1)
                .arg(tiles));
  // With no failures the message is the shorter form, checked on the text function directly,
  // without another run.
  EXPECT_EQ(WorldExplorerSettingsScreen::downloadedText(940, 0, 10, 10, 15),
            QStringLiteral("Staženo 940 dlaždic (10 km, zoom 10–15)"));

  // Cancelled during the second tile: the third is never fetched.
  steps = 0;
  // With steps back at 0 the second run waits in its first tile again; left at 4 it could be over
  // before the cancel.
  failingTiles = 0;
  screen->downloadButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isDownloading(); }, kWait));
  steps = 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->downloadProgress() == 0.25; }, kWait));
  // The fake is waiting in the second tile now. The cancel has to come before steps is raised,
  // otherwise the remaining tiles could all complete first.
  screen->cancelDownloadButton()->click();
  steps = 4;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDownloading(); }, kWait));
  // The tile under way when cancelled completes; none after it is started.
  EXPECT_EQ(screen->downloadProgress(), 0.5);
  // The one finished run is the first; the cancelled one returned early, before the third tile.
  EXPECT_EQ(finished, 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Searches the whole window for the text, as snackText() lets through the messages of
        // completed downloads alone.
        for (auto* label : screen->window()->findChildren<QLabel*>()) {
          if (label->text() == QStringLiteral("Stahování zrušeno")) return true;
        }
        return false;
      },
      kWait));
  EXPECT_TRUE(screen->downloadButton()->isVisibleTo(screen));
}

TEST_F(ExplorerSettingsScreenTest, ClosingThePageMidDownloadLeavesTheDownloadRunningAlone) {
  position = GeoPoint{50, 14.4};
  WorldExplorerSettingsScreen* screen = open();
  screen->setDownloadArea(5, 12, 12);
  screen->downloadButton()->click();
  steps = 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->downloadProgress() == 0.25; }, kWait));
  // The fake is waiting in its second tile, so three more progress calls arrive after the page is
  // deleted; the callbacks must cope with that. Closing does not count as a cancel either, or
  // finished would stay 0.
  window.reset();  // the page goes, the download does not
  steps = 4;
  // The running download is a method of this fixture and uses its members, so the test must not
  // end before it does.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, kWait));
}

TEST_F(ExplorerSettingsScreenTest, ClearingTheTileCacheShowsACircleUntilItIsDone) {
  std::vector<UncaughtError> reports;
  setUncaughtErrorHandler([&reports](const UncaughtError& e) { reports.push_back(e); });
  // The handler refers to the local reports, so it has to be removed on every way out, including a
  // failed ASSERT that returns early.
  const auto restore = qScopeGuard([] { setUncaughtErrorHandler({}); });
  WorldExplorerSettingsScreen* screen = open();
  QPushButton* clear = screen->clearCacheButton();
  auto* ring = screen->findChild<QWidget*>(QStringLiteral("explorerClearingTileCache"));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(clear->text(), QStringLiteral("Vymazat"));
  EXPECT_FALSE(ring->isVisibleTo(screen));
  const auto snack = [&] {
    SnackBar* bar = SnackBarHost::of(screen)->current();
    return bar ? bar->text() : QString();
  };
  struct Case {
    bool fails;
    const char* message;  // none: no message at all
  };
  // The failing case comes last because reports is not emptied between the two: the first expects
  // none, the second exactly one.
  for (const Case& c : {Case{false, "Cache dlaždic byla vymazána"}, Case{true, nullptr}}) {
    SCOPED_TRACE(c.fails ? "failing" : "clearing");
    // Takes away the message of the case before, which would otherwise be read as this one's.
    SnackBarHost::of(screen)->hideCurrent();
    clears = 0;
    clearDone = false;
    clearFails = c.fails;
    clear->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clears == 1; }, kWait));
    EXPECT_FALSE(clear->isVisibleTo(screen));
    EXPECT_TRUE(ring->isVisibleTo(screen));
    // click() works on a hidden button as long as it is enabled, so hiding it would not be enough
    // to keep a second run from starting.
    clear->click();  // hidden and busy: a second clear never starts
    EXPECT_EQ(clears, 1);
    clearDone = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isClearingCache(); }, kWait));
    EXPECT_TRUE(clear->isVisibleTo(screen));
    EXPECT_FALSE(ring->isVisibleTo(screen));
    if (c.message) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return snack() == QString::fromUtf8(c.message); }, kWait));
      EXPECT_TRUE(reports.empty());
    } else {
      // The failure is no success: no message, and it reaches the report of uncaught errors.
      ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, kWait));
      // The words thrown by fakeClear() must come through in the report, which ties it to this
      // failure and not to some other error.
      EXPECT_TRUE(reports[0].message.contains(QStringLiteral("read-only")));
      EXPECT_TRUE(snack().isEmpty());
    }
  }
}

TEST_F(ExplorerSettingsScreenTest, ClearingEmptiesTheTileProvidersCache) {
  // Declared before the cache, so the folder is removed after the cache that uses it has been
  // destroyed.
  QTemporaryDir folder;
  ImageCacheOptions options;
  options.directory = folder.path();
  ImageCache tiles(options);
  // The .invalid domain is reserved and never resolves; the tile is put into the cache directly
  // and needs no network.
  const QUrl tile(QStringLiteral("https://tiles.invalid/12/2200/1400.png"));
  ASSERT_TRUE(tiles.store(tile, QByteArrayLiteral("png")));
  CachedNetworkTileProvider::useCache(&tiles);
  // The provider holds a plain pointer to the local cache. This guard is declared after it and so
  // runs first, clearing the pointer while the cache still exists.
  const auto restore = qScopeGuard([] { CachedNetworkTileProvider::useCache(nullptr); });
  realTileCache = true;
  AppLocalizations::setLocale(QStringLiteral("en"));
  WorldExplorerSettingsScreen* screen = open();
  ASSERT_EQ(screen->clearCacheButton()->text(), QStringLiteral("Clear"));
  screen->clearCacheButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        SnackBar* bar = SnackBarHost::of(screen)->current();
        return bar && bar->text() == QStringLiteral("Tile cache cleared");
      },
      kWait));
  // The message alone could come from a clearing that did nothing; the tile stored above must be
  // gone as well.
  EXPECT_FALSE(tiles.contains(tile));
}

}  // namespace
