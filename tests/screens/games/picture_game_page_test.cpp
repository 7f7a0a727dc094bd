// Picture games on the game page, against the stand-in endpoints: the picture list loaded before
// the first game (spinner, error view and "Znovu", the offline chip), the resume question, a
// restored game already over, and memory pairs played through: flip-back, score, the result's
// metadata, "Nová hra" at once, the image cache cleared mid-game, saving and resuming.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "counter_game_plugin.h"
#include "l10n/app_localizations.h"
#include "screens/games/pictures/pexeso_board_view.h"
#include "screens/games/pictures/pexeso_plugin.h"
#include "support/game_page_fixture.h"
#include "widgets/common/chip.h"

namespace {

using arcade_test::CounterGamePlugin;
using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// The single-digit day, month, hour and minute let the resume question show its padding:
// 05.07.2025 09:03.
const QDateTime kPictureNow(QDate(2025, 7, 5), QTime(9, 3));
const QString kLabelImages = QStringLiteral("/api/v2/label-images");
const QString kSignManifest = QStringLiteral("/qr-label-images/znacky-manifest.json");

Json labelImagesBody(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(
        {{"sFile", QStringLiteral("zvire_%1.png").arg(i).toStdString()}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

// The counter game as a picture game that wants three pictures at least.
class PictureCounterPlugin : public CounterGamePlugin {
 public:
  ArcadePictures pictures() const override { return ArcadePictures::listOnce; }
  // Three lies between the lists the first test serves: 2 pictures are refused, 4 are enough.
  int minimumPictures() const override { return 3; }
  void setPictureFiles(const QStringList& files) override { given = files; }
  QStringList given;
};

// The counter game whose leaderboard has no switcher and follows the played variant, with an
// action of its own.
class FollowingCounterPlugin : public CounterGamePlugin {
 public:
  bool leaderboardHasSwitcher() const override { return false; }
  // The object name records the layout the button was made for, so a test can see which one is in
  // use. The button has no parent, so the caller has to take it over.
  QList<QWidget*> extraActions(bool landscape) override {
    auto* button = new QToolButton;
    button->setObjectName(landscape ? QStringLiteral("counterWide")
                                    : QStringLiteral("counterTall"));
    return {button};
  }
};

// Puts one plug-in at a time on a page of its own, with helpers that start a game and play memory
// pairs from the dealt cards. A test can change the server's answers while a page is open by
// calling serveImages or serveNoImages again.
class PictureGamePageTest : public testing_support::GamePageTest {
 protected:
  PictureGamePageTest() : GamePageTest({.now = kPictureNow, .seed = 11}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    server.on("GET", kSignManifest, reply(200, Json::array()));
    // Eight pictures are just what the easy 4×4 board needs: 16 cards in 8 pairs.
    serveImages(8);
  }

  void serveImages(int count) {
    server.on("GET", kLabelImages, reply(200, labelImagesBody(count)));
  }
  void serveNoImages() {
    // Both endpoints that SetUp answers are taken down, so bringing the pictures back needs both
    // replies again.
    server.on("GET", kLabelImages, reply(503, {{"error", "down"}}));
    server.on("GET", kSignManifest, reply(503, {{"error", "down"}}));
  }

  // The page takes over the plug-in, so a test that wants to reach it later must keep a raw
  // pointer from before the move. That pointer is good for as long as the page lives.
  ArcadeGamePage* openPage(std::unique_ptr<ArcadeGamePlugin> plugin) {
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/test"));
    return page;
  }
  ArcadeGamePage* openPexeso(PexesoPlugin*& game) {
    auto plugin = std::make_unique<PexesoPlugin>();
    game = plugin.get();
    return openPage(std::move(plugin));
  }
  static QWidget* shown(ArcadeGamePage* page) {
    return page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget();
  }
  static QPushButton* buttonWithText(QWidget* within, const QString& text) {
    for (auto* button : within->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  // Starts a game from the variant choice once the first-frame step has run.
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    // Does not wait for the game itself: the picture list may still have to load, so the callers
    // that need a running game wait for isPlaying on their own.
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
  }
  // Index pairs of the dealt game, pair by pair.
  static QList<std::pair<int, int>> pairsOf(const PexesoState& state) {
    // Holds the index of the first card of each pair until its partner turns up. Cards with the
    // pair ids 0, 1, 1, 0 give (1, 2) and then (0, 3), so the pairs come in the order in which
    // they are completed.
    QHash<int, int> first;
    QList<std::pair<int, int>> pairs;
    for (int i = 0; i < state.cards.size(); ++i) {
      const int pair = state.cards[i].pairId;
      if (first.contains(pair)) {
        pairs.append({first[pair], i});
      } else {
        first[pair] = i;
      }
    }
    return pairs;
  }
  static void playPerfectly(PexesoPlugin* game) {
    // The pairs are worked out before the first tap, so the list does not change while cards are
    // turned. Each two taps match, so there is no flip-back to wait for, and the moves equal the
    // number of pairs.
    for (const auto& [a, b] : pairsOf(*game->state())) {
      game->tapCard(a);
      game->tapCard(b);
    }
  }
  // Null while no game of the variant is saved, which is what the waits in the tests look for.
  std::shared_ptr<ArcadeSavedGame> savedPexeso(const char* variant = "easy") {
    return saved("pexeso", variant);
  }
};

TEST_F(PictureGamePageTest, TheFirstStartLoadsThePicturesAndAFailureOffersAgain) {
  serveImages(2);  // fewer than the game accepts
  auto plugin = std::make_unique<PictureCounterPlugin>();
  PictureCounterPlugin* game = plugin.get();
  ArcadeGamePage* page = openPage(std::move(plugin));
  start(page);
  // Read straight after the start, before the test goes back to waiting and the reply can be
  // handled.
  EXPECT_EQ(shown(page), page->loadingView()) << "a spinner while the list loads";
  ASSERT_TRUE(waitUntil([page] { return !page->isLoadingImages(); }));
  // Two pictures are below the minimum of three, so a list that did load ends in the same view as
  // a failed request.
  EXPECT_EQ(shown(page), page->errorView());
  EXPECT_EQ(page->errorView()->findChild<QLabel*>(QStringLiteral("arcadeImagesErrorText"))->text(),
            QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"));
  EXPECT_TRUE(game->created.isEmpty());
  // The notice follows a switch of the language while it is shown, and back.
  const auto errorTexts = [page] {
    return QStringList{
        page->errorView()->findChild<QLabel*>(QStringLiteral("arcadeImagesErrorText"))->text(),
        page->errorView()->findChild<QPushButton*>(QStringLiteral("arcadeImagesRetry"))->text()};
  };
  const QStringList czech = errorTexts();
  EXPECT_EQ(czech.last(), QStringLiteral("Znovu"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  const QStringList english{QStringLiteral("Cannot load images — try again when online"),
                            QStringLiteral("Again")};
  EXPECT_TRUE(waitUntil([&] { return errorTexts() == english; }))
      << errorTexts().join(u'|').toStdString();
  // The locale is shared by the whole program, so the Czech that other tests compare with has to
  // be set again.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(waitUntil([&] { return errorTexts() == czech; }));

  // A failed load ends the same way.
  serveNoImages();
  page->errorView()->findChild<QPushButton*>(QStringLiteral("arcadeImagesRetry"))->click();
  ASSERT_TRUE(waitUntil([page] { return !page->isLoadingImages(); }));
  EXPECT_EQ(shown(page), page->errorView());

  // Back online: "Znovu" loads and starts at once, with the pictures handed to the game.
  serveImages(4);
  // serveNoImages took this endpoint down as well. The empty manifest adds no pictures, so the
  // game receives exactly the 4 from the list.
  server.on("GET", kSignManifest, reply(200, Json::array()));
  page->errorView()->findChild<QPushButton*>(QStringLiteral("arcadeImagesRetry"))->click();
  // The retry goes on with the variant chosen before, without a second press on start, so created
  // holds the one entry easy.
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->created, QStringList{QStringLiteral("easy")});
  EXPECT_EQ(game->given.size(), 4);
  EXPECT_TRUE(page->offlineChip()->isHidden());
}

TEST_F(PictureGamePageTest, AListFromTheCacheShowsTheOfflineChipInPortraitOnly) {
  // This fetch fills the cache while the server still answers; the endpoints are made to fail
  // after it. The 8 cached pictures satisfy the minimum of 3.
  LabelImageService images(api.get());
  runTask(images.getAllFiles());  // the list is cached
  serveNoImages();
  ArcadeGamePage* page = openPage(std::make_unique<PictureCounterPlugin>());
  start(page);
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_TRUE(page->offlineChip()->isVisibleTo(page));
  EXPECT_EQ(qobject_cast<Chip*>(page->offlineChip())->text(),
            QStringLiteral("Offline — obrázky z cache"));
  // Wider than tall means landscape. The chip goes there although the list is still the cached
  // one.
  navigator->resize(1200, 600);
  QCoreApplication::processEvents();
  page->tick();
  EXPECT_FALSE(page->offlineChip()->isVisibleTo(page));
}

TEST_F(PictureGamePageTest, TheResumeQuestionNamesTheGameHruAndAGameOverIsShownAndForgotten) {
  // The saved game has to exist before the page opens, as the page asks about it without any press
  // of a button.
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("pexeso"), QStringLiteral("easy"),
      PexesoState::create(PexesoVariant::easy, {QStringLiteral("a.png")}).toJson(), 0, 5,
      kPictureNow)));
  PexesoPlugin* game = nullptr;
  openPexeso(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))->text(),
            QStringLiteral("Máš rozehranou hru (Lehce 4×4) z 05.07.2025 09:03. Pokračovat?"));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeNewGame"))->click();
  ASSERT_TRUE(waitUntil([this] { return !savedPexeso(); }));

  // A game saved already over.
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("counter"), QStringLiteral("easy"),
      QStringLiteral("{\"points\":4,\"done\":true}"), 40, 9, kPictureNow)));
  ArcadeGamePage* counter = openPage(std::make_unique<CounterGamePlugin>());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([counter] { return counter->isStarted(); }));
  // The finished game is put on the page, but neither the play nor the clock starts.
  EXPECT_TRUE(counter->hasGame());
  EXPECT_FALSE(counter->isPlaying());
  EXPECT_FALSE(counter->clock()->isActive());
  // The save is removed too, so the next opening does not ask about a game that is over.
  ASSERT_TRUE(waitUntil([this] {
    return !service->getSavedGame(QStringLiteral("counter"), QStringLiteral("easy"));
  }));
}

TEST_F(PictureGamePageTest, PexesoTurnsBackAMismatchAfterItsLookAndScoresAPerfectGame) {
  PexesoPlugin* game = nullptr;
  ArcadeGamePage* page = openPexeso(game);
  start(page);
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->state()->cards.size(), 16);
  EXPECT_EQ(shown(page)->findChild<PexesoBoardView*>(), game->board());

  // A mismatch waits 900 ms, refusing every tap, then both cards turn back.
  const auto pairs = pairsOf(*game->state());
  // The first cards of two different pairs cannot match, so these two taps are a sure mismatch.
  game->tapCard(pairs[0].first);
  game->tapCard(pairs[1].first);
  EXPECT_TRUE(game->flipBackTimer()->isActive());
  EXPECT_EQ(game->flipBackTimer()->interval(), 900);
  // This card would match the first one turned, and it must stay face down while the mismatch is
  // on show.
  game->tapCard(pairs[0].second);
  EXPECT_FALSE(game->state()->cards[pairs[0].second].isFaceUp);
  // Called in place of waiting for the timer, so the test does not spend the 900 ms.
  game->finishFlipBack();
  EXPECT_FALSE(game->state()->cards[pairs[0].first].isFaceUp);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 4×4  |  Tahy: 1  |  00:00"));

  // A fresh perfect game in 30 s.
  page->startNewGame();
  // Ticked by hand: 30 seconds off the 4000 points of a perfect easy game leave 3970. Eight moves
  // for eight pairs cost nothing.
  for (int i = 0; i < 30; ++i) page->tick();
  playPerfectly(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 3970"));
  const auto history = service->getHistory(QStringLiteral("pexeso"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 3970);
  EXPECT_EQ(history[0]->playTimeSeconds, 30);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"moves", "pairs", "variant"}));
  EXPECT_EQ(history[0]->metadata["moves"], 8);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("3970 bodů  •  8 tahů"));

  // "Nová hra" deals the next game at once.
  const int loads = server.count("GET", kLabelImages);
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(shown(page), game->board()->parentWidget()->parentWidget());
  EXPECT_EQ(game->state()->moves, 0);
  // The page keeps the list from the first start, so a new game causes no further request.
  EXPECT_EQ(server.count("GET", kLabelImages), loads);
}

TEST_F(PictureGamePageTest, FewPicturesDealFewPairsButThePairsStayTheVariants) {
  serveImages(5);
  PexesoPlugin* game = nullptr;
  ArcadeGamePage* page = openPexeso(game);
  start(page);
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->state()->cards.size(), 10);
  playPerfectly(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("pexeso"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  // The stored number is the 8 of the easy variant and not the 5 pairs that were dealt.
  EXPECT_EQ(history[0]->metadata["pairs"], 8);
  EXPECT_EQ(history[0]->score, 4000 - 0);  // 5 moves, within the 8 a perfect game has
}

TEST_F(PictureGamePageTest, ClearingTheImageCacheKeepsTheGameAndTheNextStartLoadsAgain) {
  PexesoPlugin* game = nullptr;
  ArcadeGamePage* page = openPexeso(game);
  start(page);
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  const int loads = server.count("GET", kLabelImages);
  page->findChild<QToolButton*>(QStringLiteral("arcadeClearImageCache"))->click();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  buttonWithText(dialog(), QStringLiteral("Vymazat cache obrázků"))->click();
  // The page forgets its list, while the game in progress keeps its own cards and goes on.
  ASSERT_TRUE(waitUntil([page] { return !page->imageFiles().has_value(); }));
  EXPECT_TRUE(page->isPlaying());

  playPerfectly(game);
  ASSERT_TRUE(waitUntil([this] {
    // A dialog alone is not enough here, since the one that confirmed the clearing may still be
    // up; the new-game button marks the result dialog.
    return dialog() && dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"));
  }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  // Without a list no game can be dealt at once, so the page goes back to the variant choice, and
  // the next start loads the list again.
  ASSERT_TRUE(waitUntil([page] { return shown(page) == page->variantSelector(); }));
  EXPECT_FALSE(page->hasGame());
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(server.count("GET", kLabelImages), loads + 1);
}

TEST_F(PictureGamePageTest, PexesoIsSavedAtPauseAndPopAndAPairSavedInItsLookResumesPlayable) {
  // Medium deals 12 pairs, so 20 pictures are more than one game uses. The count of 12 after the
  // resume can then only come from the saved game.
  serveImages(20);
  PexesoPlugin* game = nullptr;
  ArcadeGamePage* page = openPexeso(game);
  start(page, "medium");
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  const auto pairs = pairsOf(*game->state());
  game->tapCard(pairs[0].first);
  game->tapCard(pairs[0].second);
  for (int i = 0; i < 7; ++i) page->tick();
  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] { return savedPexeso("medium") != nullptr; }));
  EXPECT_EQ(savedPexeso("medium")->stateJson, game->state()->toJson());
  // The score is worked out for the game so far: 6000 less the 7 seconds played.
  EXPECT_EQ(savedPexeso("medium")->score, 6000 - 7);

  // Left in the look at a mismatch.
  game->tapCard(pairs[1].first);
  game->tapCard(pairs[2].first);
  ASSERT_TRUE(game->state()->isAwaitingFlipBack);
  // The eighth second sets the next save apart from the one made at the pause, which has 7. The
  // wait below looks for 8, so the older save cannot satisfy it.
  page->tick();
  ASSERT_TRUE(navigator->maybePop());
  ASSERT_TRUE(waitUntil([this] {
    const auto saved = savedPexeso("medium");
    return saved && saved->elapsedSeconds == 8;
  }));
  // Destroys the closed page before the next one opens. From here on the pointer in game dangles
  // and must not be used.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  PexesoPlugin* again = nullptr;
  ArcadeGamePage* reopened = openPexeso(again);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([reopened] { return reopened->isPlaying(); }));
  EXPECT_EQ(reopened->currentVariant(), QStringLiteral("medium"));
  EXPECT_EQ(reopened->elapsedSeconds(), 8);
  // The match and the mismatch count one move each.
  EXPECT_EQ(again->state()->moves, 2);
  // The flip-back timer went with the old page. A restored game that still waited for it would
  // refuse every tap.
  EXPECT_FALSE(again->state()->isAwaitingFlipBack);
  EXPECT_EQ(reopened->imageFiles()->size(), 12) << "later games deal from the saved pictures";
  // The indexes come from the first page's deal and still hold, because the order of the cards is
  // part of the saved state.
  again->tapCard(pairs[1].first);
  EXPECT_TRUE(again->state()->cards[pairs[1].first].isFaceUp) << "the game takes flips again";
}

TEST_F(PictureGamePageTest, WithoutASwitcherTheLeaderboardFollowsThePlayedVariant) {
  ArcadeGamePage* page = openPage(std::make_unique<FollowingCounterPlugin>());
  EXPECT_EQ(page->findChild<ArcadeLeaderboardVariantSwitcher*>(), nullptr);
  // The default window is portrait, so the page shows the button made for the tall layout.
  EXPECT_NE(page->findChild<QToolButton*>(QStringLiteral("counterTall")), nullptr);
  start(page, "hard");
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  page->scaffold()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil(
      [this] { return server.count("GET", QStringLiteral("/api/v2/arcade/leaderboard")) > 0; }));
  // The recorded target includes the query, so the last request shows which variant was really
  // asked for.
  EXPECT_TRUE(server.requestsTo("GET", QStringLiteral("/api/v2/arcade/leaderboard"))
                  .last()
                  .target.contains(QStringLiteral("variant=hard")));

  // With the switcher (the default) a start leaves the leaderboard's variant alone.
  ArcadeGamePage* plain = openPage(std::make_unique<CounterGamePlugin>());
  EXPECT_NE(plain->findChild<ArcadeLeaderboardVariantSwitcher*>(), nullptr);
  start(plain, "hard");
  EXPECT_EQ(plain->leaderboardVariant(), QStringLiteral("easy"));
}

}  // namespace
