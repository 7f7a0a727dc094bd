#pragma once
// A game on the one game page with its real collaborators: the server client over a scripted
// server that takes every result, the arcade score service and provider over a fresh database,
// a fixed clock and random seed, and a navigator that holds the page as the application does.
// A test's own fixture derives from it, names its clock, seed and window in its constructor and
// keeps only the helpers of its games.
//
// The picture games' list comes from the scripted server too: `servePictures` answers the label
// images with the given files and the sign manifest with none; the list cache starts empty.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

#include "game_logic/arcade/game_random.h"
#include "navigation/app_navigator.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_game_page.h"
#include "services/api/endpoint_fixture.h"
#include "services/arcade/arcade_score_service.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/modal_overlay.h"

namespace testing_support {

// The keys of a result's metadata in their stored order.
inline QStringList metadataKeys(const Json& metadata) {
  QStringList keys;
  for (const auto& item : metadata.items()) keys << QString::fromStdString(item.key());
  return keys;
}

struct GamePageSetup {
  QDateTime now{QDate(2025, 7, 5), QTime(9, 3)};
  std::optional<std::uint64_t> seed;  // none: the random source is left as it is
  QSize window{400, 700};
};

class GamePageTest : public endpoint_test::EndpointTest {
 protected:
  explicit GamePageTest(GamePageSetup setup = {}) : setup(setup), clock(setup.now) {}

  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    Clock::install(&clock);
    if (setup.seed) GameRandom::fixSeed(setup.seed);
    runTask(database.init());
    LabelImageService::clearListCache();
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    server.on("POST", QStringLiteral("/api/v2/arcade/result"),
              endpoint_test::reply(201, Json::object()));
    navigator = std::make_unique<AppNavigator>();
    navigator->resize(setup.window);
    navigator->push(new QWidget, QStringLiteral("/home"));
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scores.reset();
    service.reset();
    closeAllBoxes();
    if (setup.seed) GameRandom::fixSeed(std::nullopt);
    Clock::install(nullptr);
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }

  // Opens the page of a new `Plugin` (made from `args`) at "/home/games/<route>"; `game` points
  // at the plug-in the page then owns.
  template <class Plugin, class... Args>
  ArcadeGamePage* open(Plugin*& game, const QString& route, Args&&... args) {
    auto plugin = std::make_unique<Plugin>(std::forward<Args>(args)...);
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/") + route);
    return page;
  }
  // Starts a game of `variant` from the page's variant choice once the first-frame step has run,
  // and waits until it is played.
  static void start(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }
  // Presses the button `name` of the dialog once it shows (the resume question, a result).
  void answer(const char* name) {
    const QString button = QString::fromLatin1(name);
    ASSERT_TRUE(waitUntil(
        [this, button] { return dialog() && dialog()->findChild<QPushButton*>(button); }));
    dialog()->findChild<QPushButton*>(button)->click();
  }
  // Leaves the page by back navigation and lets it go.
  void leave() {
    ASSERT_TRUE(navigator->maybePop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void saveGame(const char* game, const char* variant, const QString& state, qint64 score,
                qint64 elapsed) {
    runTask(service->saveGameState(
        std::make_shared<ArcadeSavedGame>(QString::fromLatin1(game), QString::fromLatin1(variant),
                                          state, score, elapsed, setup.now)));
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* game, const char* variant) const {
    return service->getSavedGame(QString::fromLatin1(game), QString::fromLatin1(variant));
  }
  ArcadeRecords<ArcadeGameResult> history(const char* game, const char* variant) const {
    return service->getHistory(QString::fromLatin1(game), QString::fromLatin1(variant));
  }
  static QStringList metadataKeys(const Json& metadata) {
    return testing_support::metadataKeys(metadata);
  }

  // "<prefix>_0.png" … "<prefix>_<count − 1>.png".
  static QStringList pictureNames(const QString& prefix, int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << QStringLiteral("%1_%2.png").arg(prefix).arg(i);
    return files;
  }
  // The label-image list holding `files`, and an empty sign manifest.
  void servePictures(const QStringList& files) {
    Json list = Json::array();
    for (const QString& file : files)
      list.push_back({{"sFile", file.toStdString()}, {"sUrl", "/x"}});
    server.on("GET", QStringLiteral("/api/v2/label-images"),
              endpoint_test::reply(200, Json{{"data", {{"images", list}}}}));
    server.on("GET", QStringLiteral("/qr-label-images/znacky-manifest.json"),
              endpoint_test::reply(200, Json::array()));
  }

  const GamePageSetup setup;
  DatabaseService database;
  FixedClock clock;
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
};

}  // namespace testing_support
