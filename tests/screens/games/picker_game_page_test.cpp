// Picture games with a picker on the game page, against the stand-in endpoints: both lists loaded
// on entry, the error view and "Znovu", the picture decoded at a start and at a resume (each
// failure handled), the sliding puzzle's and the jigsaw's ends with their stored results, and both
// saved at a pause and when left, then resumed with their time.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "screens/games/pictures/jigsaw_play_view.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/slide_puzzle_board_view.h"
#include "screens/games/pictures/slide_puzzle_plugin.h"
#include "support/game_page_fixture.h"
#include "support/painted_area.h"
#include "widgets/arcade/arcade_image_picker_header.h"
#include "widgets/common/snack_bar.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Fixed start time, so that nothing in these tests depends on the day they run.
const QDateTime kPickerNow(QDate(2025, 7, 6), QTime(10, 15));
const QString kPickerLabels = QStringLiteral("/api/v2/label-images");
const QString kPickerSigns = QStringLiteral("/qr-label-images/znacky-manifest.json");
// The fallback in SetUp() answers 404 for paths ending in this name. It is listed or saved like a
// normal picture, so the failure comes when the picture is fetched, not when the list is.
const QString kPickerBroken = QStringLiteral("zvire_broken.png");

// The label images come as objects nested under data and images, the signs below as a bare array.
// Starting from Json::array() makes an empty list [] rather than null.
Json pickerLabelsBody(const QStringList& files) {
  Json list = Json::array();
  for (const QString& file : files) list.push_back({{"sFile", file.toStdString()}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

Json pickerSignsBody(const QStringList& files) {
  Json list = Json::array();
  for (const QString& file : files)
    list.push_back(
        {{"file", file.toStdString()}, {"code", "A1"}, {"name", "Značka"}, {"category", "road"}});
  return list;
}

// Keys in the order the Json object yields them. The tests compare whole lists, so the order the
// metadata was written in is checked as well.
QStringList pickerKeys(const Json& metadata) {
  QStringList keys;
  for (const auto& item : metadata.items()) keys << QString::fromStdString(item.key());
  return keys;
}

class PickerGamePageTest : public testing_support::GamePageTest {
 protected:
  PickerGamePageTest() : GamePageTest({.now = kPickerNow, .seed = 5, .window = QSize(420, 760)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    serveLists(labels, signs);
    const QByteArray png = testing_support::plainPng(QColor(0x33, 0x99, 0x66), QSize(48, 48));
    // Serves the same picture for any name under the sign path, so tests can use new file names
    // freely. The handler outlives SetUp(), hence the copy of png. The signs manifest lies under
    // the same prefix but is answered by its own route from serveLists().
    server.fallback([png](const testing_support::RecordedRequest& request) {
      if (!request.path.startsWith(QStringLiteral("/qr-label-images/")) ||
          request.path.endsWith(kPickerBroken))
        return testing_support::ScriptedReply::empty(404);
      return testing_support::ScriptedReply::text(200, png, "image/png");
    });
  }

  // Can be called again in the middle of a test: the new answers take the place of the earlier
  // ones, which is how a retry gets to see different lists.
  void serveLists(const QStringList& labelFiles, const QStringList& signFiles) {
    server.on("GET", kPickerLabels, reply(200, pickerLabelsBody(labelFiles)));
    server.on("GET", kPickerSigns, reply(200, pickerSignsBody(signFiles)));
  }

  // The plugin type is deduced from the pointer passed in, so callers need a variable of the
  // concrete type. The pointer does not own the plugin and is dead once the page is deleted.
  template <class Plugin>
  ArcadeGamePage* open(Plugin*& game) {
    return GamePageTest::open(game, QStringLiteral("test"));
  }
  // The widget on top of the game tab's stack. Tests compare it with the loading view, the error
  // view or the variant selector to see which state the page is in.
  static QWidget* shown(ArcadeGamePage* page) {
    return page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget();
  }
  static QString errorText(ArcadeGamePage* page) {
    return page->errorView()->findChild<QLabel*>(QStringLiteral("arcadeImagesErrorText"))->text();
  }
  // The question appears some time after the page opens, so it is waited for. A failed ASSERT ends
  // this helper alone, and the calling test goes on.
  void answerResume(const char* button) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QString::fromLatin1(button))->click();
  }
  // Starts a game the way a player would. The header exists once the lists are in, and playing is
  // waited for because the picture has to be fetched and decoded between the click on start and
  // the game.
  static void startOver(ArcadeGamePage* page, const QString& picture, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->pickerHeader() != nullptr; }));
    page->selectImage(picture);
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  }
  void saveGame(const char* game, const char* variant, const QString& state, qint64 elapsed) {
    GamePageTest::saveGame(game, variant, state, 0, elapsed);
  }

  // The page offers labels + signs in exactly this order, the three animals before the two signs.
  const QStringList labels = {QStringLiteral("zvire_0.png"), QStringLiteral("zvire_1.png"),
                              QStringLiteral("zvire_2.png")};
  const QStringList signs = {QStringLiteral("sign_stop.png"), QStringLiteral("sign_zakaz.png")};
};

TEST_F(PickerGamePageTest, EntryLoadsBothListsAndAnEmptyListShowsTheErrorViewUntilAgain) {
  bool listed = false;
  testing_support::ScriptedReply empty = reply(200, pickerLabelsBody({}));
  // Holds the reply back until the test sets listed, so the loading state can be looked at for
  // sure; a reply sent at once could arrive before the check. The lambda refers to a local, so the
  // reply has to be released within this test.
  empty.readyWhen = [&listed] { return listed; };
  server.on("GET", kPickerLabels, empty);
  server.on("GET", kPickerSigns, reply(200, Json::array()));
  SlidePuzzlePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isLoadingImages(); }));
  EXPECT_EQ(shown(page), page->loadingView()) << "a spinner while the lists load";
  listed = true;
  ASSERT_TRUE(waitUntil([page] { return !page->isLoadingImages(); }));
  // Both replies were successful, yet with no picture to choose from the page treats them like a
  // failed load.
  EXPECT_EQ(shown(page), page->errorView()) << "an empty list is no choice";
  EXPECT_EQ(errorText(page),
            QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"));
  EXPECT_EQ(page->pickerHeader(), nullptr);

  // The routes must be replaced before the click, which is what sends the requests again.
  serveLists(labels, signs);
  page->errorView()->findChild<QPushButton*>(QStringLiteral("arcadeImagesRetry"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->pickerHeader() != nullptr; }));
  EXPECT_EQ(shown(page), page->variantSelector());
  EXPECT_FALSE(page->hasGame()) << "a picker game never starts by itself";
  EXPECT_EQ(page->variantSelector()->header(), page->pickerHeader())
      << "the picker scrolls with the variant choice";
  EXPECT_EQ(*page->imageFiles(), labels + signs);
  ASSERT_TRUE(page->selectedImage().has_value());
  // The page has already chosen a picture by itself. Which one is left open, so just its
  // membership in the lists is checked.
  EXPECT_TRUE((labels + signs).contains(*page->selectedImage()));
  ASSERT_TRUE(page->imageSections().has_value());
  ASSERT_EQ(page->imageSections()->size(), 2);
  EXPECT_EQ(page->imageSections()->at(0).label, QStringLiteral("Zvířátka a věci"));
  EXPECT_EQ(page->imageSections()->at(0).files, labels);
  EXPECT_EQ(page->imageSections()->at(1).label, QStringLiteral("Pozemní značky"));
  EXPECT_EQ(page->imageSections()->at(1).files, signs);

  // A pick from the header becomes the chosen picture.
  page->pickerHeader()->shuffle();
  EXPECT_TRUE((labels + signs).contains(*page->selectedImage()));
  page->selectImage(QStringLiteral("sign_zakaz.png"));
  EXPECT_EQ(*page->selectedImage(), QStringLiteral("sign_zakaz.png"));
  EXPECT_EQ(page->variantSelector()->header(), page->pickerHeader());
}

TEST_F(PickerGamePageTest, AStartDecodesTheChosenPictureAndAFailureShowsTheErrorText) {
  // The broken name has to be in the list for it to be chosen like the others.
  serveLists(labels + QStringList{kPickerBroken}, signs);
  JigsawPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->pickerHeader() != nullptr; }));
  page->selectImage(kPickerBroken);
  page->variantSelector()->startButton()->click();
  // The 404 surfaces after the start, as an image error. It replaces the selector with the same
  // error view and text that a failed list gets.
  ASSERT_TRUE(waitUntil([page] { return page->imageError().has_value(); }));
  EXPECT_EQ(shown(page), page->errorView());
  EXPECT_EQ(errorText(page),
            QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"));
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(game->game().has_value()) << "no game over a picture that did not load";

  page->errorView()->findChild<QPushButton*>(QStringLiteral("arcadeImagesRetry"))->click();
  // Here the retry leads back to the choice and not straight into a game, so another picture can
  // be picked.
  ASSERT_TRUE(waitUntil([page] { return shown(page) == page->variantSelector(); }));
  startOver(page, QStringLiteral("zvire_2.png"), "medium");
  // The stack holds a container two levels above the play view, hence the two parents.
  EXPECT_EQ(shown(page), game->playView()->parentWidget()->parentWidget());
  // The size of the picture served in SetUp(), so the plugin got the decoded image itself.
  EXPECT_EQ(game->picture().size(), QSize(48, 48));
  EXPECT_EQ(game->game()->imageFile(), QStringLiteral("zvire_2.png"));
  EXPECT_EQ(game->game()->gridSize(), 4);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Středně 4×4  |  Dílky: 0/16  |  00:00"));
}

TEST_F(PickerGamePageTest, TheSlideResultShows900msAfterTheLastSlideAndTheNextGameGetsANewPicture) {
  // Forty moves in sixty seconds: the last slide is the fortieth.
  saveGame("slide_puzzle", "easy",
           QStringLiteral(R"({"variant":"easy","imageFile":"zvire_1.png",)"
                          R"("tiles":[0,1,2,3,4,5,6,8,7],"moves":39})"),
           60);
  SlidePuzzlePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  answerResume("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(page->elapsedSeconds(), 60);
  EXPECT_EQ(*page->selectedImage(), QStringLiteral("zvire_1.png"));
  EXPECT_FALSE(game->picture().isNull());
  EXPECT_FALSE(page->imageFiles().has_value()) << "a resumed game loads no list";

  // Taps on the board: a tile away from the gap stays, the one beside it slides.
  SlidePuzzleBoardView* board = game->board();
  // cellRect() depends on the laid-out size, so clicks are computed once the board has one.
  ASSERT_TRUE(waitUntil([board] { return board->isVisible() && board->width() > 0; }));
  // The gap at position 7 has the neighbours 4, 6 and 8. Position 0 is none of them, so the count
  // stays at 39.
  QTest::mouseClick(board, Qt::LeftButton, {}, board->cellRect(0).center().toPoint());
  EXPECT_EQ(game->game()->moves(), 39);
  QTest::mouseClick(board, Qt::LeftButton, {}, board->cellRect(8).center().toPoint());
  EXPECT_TRUE(game->game()->isSolved());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(page->clock()->isActive());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 3×3  |  Tahy: 40  |  01:00"));
  ASSERT_TRUE(waitUntil([this] { return !saved("slide_puzzle", "easy"); }))
      << "the finished game is forgotten at once, not after the wait";
  EXPECT_TRUE(page->endDelayTimer()->isActive());
  EXPECT_EQ(page->endDelayTimer()->interval(), 900);
  EXPECT_EQ(dialog(), nullptr) << "the whole picture shows first";
  // Position 7 is now beside the gap at 8, so this would be a legal slide in a running game.
  game->tapTile(7);
  EXPECT_EQ(game->game()->moves(), 40) << "a solved puzzle takes no slides";

  // Ends the wait at once, so the test does not have to sleep through the 900 ms.
  page->finishEndDelay();
  ASSERT_TRUE(waitUntil([this] {
    return dialog() && dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"));
  }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 760"));
  const auto history = service->getHistory(QStringLiteral("slide_puzzle"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  // 900 less one point per second and two per move: 900 - 60 - 80 = 760.
  EXPECT_EQ(history[0]->score, 760);
  EXPECT_EQ(history[0]->playTimeSeconds, 60);
  EXPECT_EQ(pickerKeys(history[0]->metadata), (QStringList{"moves", "imageFile", "variant"}));
  EXPECT_EQ(history[0]->metadata["moves"], 40);
  EXPECT_EQ(history[0]->metadata["imageFile"], "zvire_1.png");
  EXPECT_EQ(history[0]->metadata["variant"], "easy");
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("760 bodů  •  40 tahů"));

  // "Nová hra": the choice again, the picture dropped, and the list that was never loaded loads.
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  // The resume skipped the lists, so they are fetched for the first time here; the wait is for
  // that load.
  ASSERT_TRUE(waitUntil([page] { return page->imageFiles().has_value(); }));
  EXPECT_EQ(shown(page), page->variantSelector());
  EXPECT_TRUE(page->image().isNull());
  EXPECT_NE(page->pickerHeader(), nullptr);
  EXPECT_TRUE((labels + signs).contains(*page->selectedImage()));
}

TEST_F(PickerGamePageTest, APuzzleLeftInTheWaitBeforeItsResultStillStoresIt) {
  saveGame("slide_puzzle", "easy",
           QStringLiteral(R"({"variant":"easy","imageFile":"zvire_0.png",)"
                          R"("tiles":[0,1,2,3,4,5,6,8,7],"moves":9})"),
           20);
  SlidePuzzlePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  answerResume("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  // The same one-slide board as in the test above: position 8 moves into the gap, which solves it
  // with move 10 and starts the wait.
  game->tapTile(8);
  ASSERT_TRUE(page->endDelayTimer()->isActive());
  ASSERT_TRUE(navigator->maybePop());
  // The result is stored because the page is left, with the end timer still running. A size of
  // exactly 1 also rules out the timer storing a second one before this check.
  ASSERT_TRUE(waitUntil([this] {
    return service->getHistory(QStringLiteral("slide_puzzle"), QStringLiteral("easy")).size() == 1;
  }));
  // 20 seconds cost 20 points and ten moves at two points another 20, leaving 860.
  EXPECT_EQ(service->getHistory(QStringLiteral("slide_puzzle"), QStringLiteral("easy"))[0]->score,
            900 - 20 - 20);
  EXPECT_EQ(saved("slide_puzzle", "easy"), nullptr) << "not offered again";
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(PickerGamePageTest, APictureThatFailsAtAResumeKeepsTheSavedGameAndLoadsTheList) {
  // The board itself is valid, 16 tiles with the gap, 15, one slide from home. The picture alone
  // makes this resume fail.
  const QString state = QStringLiteral(
      R"({"variant":"medium","imageFile":"zvire_broken.png","tiles":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,15,14],"moves":3})");
  saveGame("slide_puzzle", "medium", state, 33);
  SlidePuzzlePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  // While the question is open there is no list yet, no picture and nothing to start.
  EXPECT_EQ(page->pickerHeader(), nullptr);
  // A start while the question is still open must be ignored: it may neither load the lists nor
  // begin a game behind the dialog.
  page->startNewGame();
  EXPECT_FALSE(page->isLoadingImages());
  EXPECT_FALSE(page->hasGame());

  answerResume("arcadeResumeContinue");
  // The lists are loaded after the failed resume, so the player ends at a usable choice. That is
  // why the message comes as a snack bar and the error view stays away.
  ASSERT_TRUE(waitUntil([page] { return page->pickerHeader() != nullptr; }));
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(shown(page), page->variantSelector());
  SnackBar* bar = SnackBarHost::of(page)->current();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(),
            QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"));
  EXPECT_EQ(bar->options().variant, SnackBarVariant::Error);
  const auto kept = saved("slide_puzzle", "medium");
  ASSERT_NE(kept, nullptr) << "the saved game waits for a picture that loads";
  // State and time are compared with what was stored at the start, so the failed attempt may not
  // have written anything new either.
  EXPECT_EQ(kept->stateJson, state);
  EXPECT_EQ(kept->elapsedSeconds, 33);
}

TEST_F(PickerGamePageTest, TheJigsawCountsAMissKeepsThePieceLooseAndStoresItsResult) {
  JigsawPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  startOver(page, QStringLiteral("sign_stop.png"), "easy");
  // A drop beyond half a cell from home counts and leaves the piece lying there.
  game->dropPiece(4, QPointF(0.5, 0.5));
  EXPECT_EQ(game->game()->wrongDrops(), 1);
  EXPECT_TRUE(game->game()->loosePieces().contains(4));
  EXPECT_FALSE(game->game()->trayOrder().contains(4));
  for (int i = 0; i < 5; ++i) page->tick();
  // Drops every piece on its home: piece 5 goes to column 2, row 1, that is (2.5, 1.5). The row
  // relies on integer division. Piece 4 is picked up from the board, not the tray, and is placed
  // like the others.
  for (int piece = 0; piece < 9; ++piece)
    game->dropPiece(piece, QPointF(piece % 3 + 0.5, piece / 3 + 0.5));
  EXPECT_TRUE(game->game()->isGameOver());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 3×3  |  Dílky: 9/9  |  00:05"));
  // Two cells from home in both directions, which would count as a miss if the game still took
  // drops.
  game->dropPiece(0, QPointF(2.5, 2.5));
  EXPECT_EQ(game->game()->wrongDrops(), 1) << "drops after the last piece change nothing";
  EXPECT_TRUE(page->endDelayTimer()->isActive());
  page->finishEndDelay();
  ASSERT_TRUE(waitUntil([this] {
    return dialog() && dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"));
  }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 870"));
  const auto history = service->getHistory(QStringLiteral("jigsaw"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(pickerKeys(history[0]->metadata),
            (QStringList{"wrongDrops", "pieces", "imageFile", "variant"}));
  EXPECT_EQ(history[0]->metadata["wrongDrops"], 1);
  EXPECT_EQ(history[0]->metadata["pieces"], 9);
  EXPECT_EQ(history[0]->metadata["imageFile"], "sign_stop.png");
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("870 bodů  •  1 chyb"));
}

// Both picker games: saved at a pause and when left, and resumed with their state and time.
TEST_F(PickerGamePageTest, EachGameIsSavedAtPauseAndPopAndResumedWithItsTime) {
  // What differs between the two games, as functions over the plugin base type, so that the loop
  // below can run the same steps for both.
  struct Case {
    const char* gameId;
    std::function<ArcadeGamePage*(ArcadeGamePlugin*&)> open;
    std::function<void(ArcadeGamePlugin*)> play;
    // The resumed game against the state saved when the page was left.
    std::function<void(const QString&, ArcadeGamePlugin*)> sameGame;
  };
  const Case cases[] = {
      {"slide_puzzle",
       [this](ArcadeGamePlugin*& plugin) {
         SlidePuzzlePlugin* game = nullptr;
         ArcadeGamePage* page = open(game);
         plugin = game;
         return page;
       },
       [](ArcadeGamePlugin* plugin) {
         auto* game = static_cast<SlidePuzzlePlugin*>(plugin);
         // The shuffle is not known here. A neighbour of the gap is a legal slide on any board, so
         // this makes exactly one move.
         const int gap = game->game()->blankPosition();
         game->tapTile(GameSlidePuzzleLogic::neighborsOf(gap, game->game()->gridSize()).first());
       },
       [](const QString& saved, ArcadeGamePlugin* after) {
         const auto& b = *static_cast<SlidePuzzlePlugin*>(after)->game();
         EXPECT_EQ(b.toJson(), saved);
         EXPECT_EQ(b.moves(), 1);
       }},
      {"jigsaw",
       [this](ArcadeGamePlugin*& plugin) {
         JigsawPlugin* game = nullptr;
         ArcadeGamePage* page = open(game);
         plugin = game;
         return page;
       },
       [](ArcadeGamePlugin* plugin) {
         auto* game = static_cast<JigsawPlugin*>(plugin);
         // On the 3×3 grid (2.5, 2.5) is the home of piece 8. Piece 0 belongs at (0.5, 0.5), so
         // the same spot is a miss for it.
         game->dropPiece(0, QPointF(2.5, 2.5));  // loose
         game->dropPiece(8, QPointF(2.5, 2.5));  // home
       },
       [](const QString& saved, ArcadeGamePlugin* after) {
         // Compared field by field, since a resumed jigsaw differs from the saved text: the loose
         // piece moves back into the tray.
         const auto& b = *static_cast<JigsawPlugin*>(after)->game();
         const QJsonObject state = QJsonDocument::fromJson(saved.toUtf8()).object();
         // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53.
         EXPECT_EQ(b.seed(), qint64(state.value(QStringLiteral("seed")).toDouble()));
         EXPECT_TRUE(b.placed()[8]);
         EXPECT_EQ(b.placedCount(), 1);
         EXPECT_EQ(b.wrongDrops(), 1);
         // The piece that lay loose waits at the tray's end, so the game can still be finished.
         QList<int> tray;
         for (const QJsonValue& piece : state.value(QStringLiteral("trayOrder")).toArray())
           tray << piece.toInt();
         // The saved tray lacks piece 0 because it lay on the board when the page was left; the
         // resumed tray is the saved one with 0 added at the end.
         EXPECT_FALSE(tray.contains(0));
         EXPECT_EQ(b.trayOrder(), tray + QList<int>{0});
         EXPECT_TRUE(b.loosePieces().isEmpty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameId);
    ArcadeGamePlugin* game = nullptr;
    ArcadeGamePage* page = c.open(game);
    startOver(page, QStringLiteral("zvire_0.png"), "easy");
    c.play(game);
    for (int i = 0; i < 7; ++i) page->tick();
    // Saves without ending the page, so the same game plays on below.
    page->onApplicationPaused();
    ASSERT_TRUE(waitUntil([&] { return saved(c.gameId, "easy") != nullptr; }));
    EXPECT_EQ(saved(c.gameId, "easy")->stateJson, game->stateJson());
    EXPECT_EQ(saved(c.gameId, "easy")->elapsedSeconds, 7);
    EXPECT_EQ(saved(c.gameId, "easy")->score, game->currentScore());

    // One more second makes the save on leaving distinguishable from the one at the pause: the
    // wait below looks for 8, where the earlier save still says 7.
    page->tick();
    // Must be read before the pop, as the plugin goes with its page.
    const QString stateAtPop = game->stateJson();
    ASSERT_TRUE(navigator->maybePop());
    ASSERT_TRUE(waitUntil([&] {
      const auto stored = saved(c.gameId, "easy");
      return stored && stored->elapsedSeconds == 8;
    }));
    EXPECT_EQ(saved(c.gameId, "easy")->stateJson, stateAtPop);

    // A new page brings a new plugin; the old pointer may no longer be used.
    ArcadeGamePlugin* again = nullptr;
    ArcadeGamePage* reopened = c.open(again);
    answerResume("arcadeResumeContinue");
    ASSERT_TRUE(waitUntil([reopened] { return reopened->isPlaying(); }));
    EXPECT_EQ(reopened->elapsedSeconds(), 8);
    EXPECT_EQ(*reopened->selectedImage(), QStringLiteral("zvire_0.png"));
    // The clock runs again by itself, so time goes on from 8 seconds without another start.
    EXPECT_TRUE(reopened->clock()->isActive());
    c.sameGame(stateAtPop, again);
    ASSERT_TRUE(navigator->maybePop());
    // Deletes the popped page now, so that nothing of it is left over when the next case opens its
    // own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
