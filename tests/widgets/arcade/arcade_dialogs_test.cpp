// The result dialog (status rows, its buttons and their order, the celebration it starts), the
// confetti's bursts and their cancelled replays, the sounds through the audio layer, the resume
// question's text, and the variant choice's start button under a switch of language.

#include "widgets/arcade/arcade_dialogs.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "l10n/app_localizations.h"
#include "platform/audio/fake_wav_player.h"
#include "platform/audio/wav_player.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/tone_wav.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/theme.h"

namespace {

using testing_support::waitUntil;

// The player is declared before the window, so the window and the dialogs on it are destroyed
// first and none of them outlives the player.
class ArcadeDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WavPlayer::install(&player);
    window.resize(500, 700);
    window.show();
  }
  // The installed player and the language are both global. The player is a member that is about to
  // go, so it is uninstalled here, and Czech is set again because the tests expect Czech texts at
  // their start.
  void TearDown() override {
    WavPlayer::install(nullptr);
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }
  ModalOverlay* dialog() { return ModalOverlay::topmost(&window); }

  FakeWavPlayer player;
  QWidget window;
};

TEST_F(ArcadeDialogsTest, TheStatusLineInItsOrder) {
  struct Case {
    ArcadeSyncResult run;
    const char* text;
  };
  // The number of results sent decides first: with 1 sent, the error text is ignored. With none
  // sent the first error is shown, and without an error the plain offline line.
  const Case cases[] = {
      {{1, {QStringLiteral("ignored")}}, "Výsledek odeslán"},
      {{0, {QStringLiteral("Bez připojení k serveru — POST /api/v2/arcade/result")}},
       "Uloženo offline:\nBez připojení k serveru — POST /api/v2/arcade/result"},
      {{0, {}}, "Offline — uloženo lokálně"}};
  for (const Case& c : cases)
    EXPECT_EQ(arcadeSyncResultStatusText(c.run), QString::fromUtf8(c.text));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(arcadeSyncResultStatusText({0, {}}), QStringLiteral("Offline — saved locally"));
}

TEST_F(ArcadeDialogsTest, ExtraActionsComeFirstAndNewGameClosesBeforeItRuns) {
  bool extraPressed = false;
  // Starts as true so that the final check also proves that the callback ran: only the callback
  // can make it false, and only if it finds no dialog open.
  bool dialogOpenAtNewGame = true;
  // The returned task stays in a variable while the test presses buttons, and runTask waits for it
  // at the end, so the dialog's work is over before the locals captured by reference go.
  auto shown = showArcadeResultDialog(
      &window, {QStringLiteral("Čas: 01:05")},
      [this, &dialogOpenAtNewGame] { dialogOpenAtNewGame = dialog() != nullptr; }, GameOutcome::win,
      120, ArcadeSyncResult{1, {}}, QStringLiteral("Vyhráno!"),
      {ArcadeDialogAction{[] { return QStringLiteral("Sdílet"); },
                          [&extraPressed] { extraPressed = true; }}});
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const QList<QPushButton*> buttons = dialog()->findChildren<QPushButton*>();
  QStringList labels;
  for (QPushButton* b : buttons) labels << b->text();
  EXPECT_EQ(labels.indexOf(QStringLiteral("Sdílet")) < labels.indexOf(QStringLiteral("Nová hra")),
            true)
      << labels.join(u',').toStdString();
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 120"));
  // The dialog cannot be waved away, so the player has to choose one of its buttons.
  EXPECT_FALSE(dialog()->isDismissible());
  // The fanfare played as the dialog opened.
  ASSERT_EQ(player.played.size(), 1);
  EXPECT_EQ(player.played[0], tone_wav::buildWinFanfareWav());
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  // Waiting for the task lets the closing and then the new game callback run, so both flags are
  // final afterwards.
  testing_support::runTask(std::move(shown));
  EXPECT_FALSE(dialogOpenAtNewGame);
  EXPECT_FALSE(extraPressed);
}

TEST_F(ArcadeDialogsTest, TheSentLineReadsOnTheDialogInEitherSchemeAcrossASwitch) {
  // The theme is shared by the whole process, so the test sets its own start and returns to light
  // before it ends.
  Theme::instance().setMode(ThemeMode::light);
  auto shown = showArcadeResultDialog(
      &window, {}, [] {}, GameOutcome::neutral, 10, ArcadeSyncResult{1, {}},
      QStringLiteral("Konec hry"));
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* line = dialog()->findChild<QLabel*>(QStringLiteral("arcadeSyncResultStatusText"));
  ASSERT_NE(line, nullptr);
  // Green 700 (#388e3c) reads at about 3.4:1 on the dialog in both schemes.
  EXPECT_EQ(line->styleSheet(), QStringLiteral("color: #1b5e20;"));
  // No event loop runs between the switch and the check, so the label has to take its new colour
  // within setMode.
  Theme::instance().setMode(ThemeMode::dark);
  EXPECT_EQ(line->styleSheet(), QStringLiteral("color: #81c784;")) << "drawn again on the switch";
  Theme::instance().setMode(ThemeMode::light);
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  testing_support::runTask(std::move(shown));
}

TEST_F(ArcadeDialogsTest, ConfettiBurstsOnceForALossAndThriceForAWin) {
  // The fixed seed 7 makes the particles repeatable. A loss gives one burst of 8 and schedules
  // nothing more.
  GameResultCelebration lose(GameOutcome::lose, &window, 7);
  lose.show();
  EXPECT_EQ(lose.emissions(), 1);
  EXPECT_EQ(lose.liveParticles(), 8);
  EXPECT_EQ(lose.pendingReplays(), 0);

  auto* win = new GameResultCelebration(GameOutcome::win, &window, 7);
  // With animation off, particles move only when the test calls step, so the wait for the replays
  // does not use them up.
  win->setAnimated(false);
  win->show();
  EXPECT_EQ(win->emissions(), 1);
  // A win bursts once on show and leaves two replays waiting, which makes the three emissions
  // awaited below.
  EXPECT_EQ(win->pendingReplays(), 2);
  ASSERT_TRUE(waitUntil([win] { return win->emissions() == 3; }));
  EXPECT_EQ(win->liveParticles(), 90);
  // Stepping moves the same seeded particles the same way.
  GameResultCelebration twin(GameOutcome::win, &window, 7);
  twin.setAnimated(false);
  twin.show();
  twin.step(160);
  EXPECT_GT(twin.liveParticles(), 0);
  delete win;

  // Closed within 200 ms: the replays go with it.
  auto* early = new GameResultCelebration(GameOutcome::win, &window, 3);
  early->show();
  QPointer<GameResultCelebration> guard(early);
  delete early;
  // The loop runs on after the delete, so a replay still scheduled would fire here on an object
  // that is gone.
  QTest::qWait(500);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(ArcadeDialogsTest, NoOutputDeviceMeansNoSound) {
  player.device = false;
  // The sound is dropped without a device, not kept for later: once the device is back, the list
  // holds just the one lose tone. The device is therefore asked about at each sound.
  playCelebrationSound(GameOutcome::neutral);
  EXPECT_TRUE(player.played.isEmpty());
  player.device = true;
  playCelebrationSound(GameOutcome::lose);
  ASSERT_EQ(player.played.size(), 1);
  EXPECT_EQ(player.played[0].size(), 19448);
}

TEST_F(ArcadeDialogsTest, TheResumeQuestion) {
  const ArcadeSavedGame saved(QStringLiteral("2048"), QStringLiteral("4x4"), QStringLiteral("{}"),
                              120, 30, QDateTime(QDate(2025, 7, 5), QTime(9, 3)));
  EXPECT_EQ(formatArcadeSavedAt(saved.savedAt), QStringLiteral("05.07.2025 09:03"));
  // With no names passed, the saved variant "4x4" is shown as it is and the game is called by a
  // general word. The last argument decides whether the score is added.
  EXPECT_EQ(arcadeSavedGameQuestion(saved, std::nullopt, std::nullopt, false),
            QStringLiteral("Máš rozehranou hru (4x4) z 05.07.2025 09:03. Pokračovat?"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(
      arcadeSavedGameQuestion(saved, std::nullopt, std::nullopt, true),
      QStringLiteral("You have a saved hru (4x4) from 05.07.2025 09:03 (skóre: 120). Continue?"));
  // Names that are passed take the place of both: the variant reads "Malá" instead of "4x4", and
  // the game is named.
  EXPECT_EQ(arcadeSavedGameQuestion(saved, QStringLiteral("Malá"), QStringLiteral("2048"), false),
            QStringLiteral("You have a saved 2048 (Malá) from 05.07.2025 09:03. Continue?"));
}

TEST_F(ArcadeDialogsTest, TheVariantChoicesStartButtonFollowsASwitchOfLanguage) {
  // The window owns the selector as its parent, so the test does not delete it.
  auto* selector = new ArcadeVariantSelector(
      QStringLiteral("directions_car"), Qt::red, QStringLiteral("Vyber"),
      {{QStringLiteral("a"), QStringLiteral("A")}}, QStringLiteral("a"), {}, {}, &window);
  selector->show();
  EXPECT_EQ(selector->startButton()->text(), QStringLiteral("Spustit hru"));
  // There and back: the test starts in Czech, so each of the two steps really changes the button's
  // text.
  for (const auto& [locale, text] : {std::pair{"en", "Start game"}, {"cs", "Spustit hru"}}) {
    AppLocalizations::setLocale(QString::fromLatin1(locale));
    // The change reaches the window through the application, and the button after the loop runs.
    EXPECT_TRUE(waitUntil([&] {
      // The button is asked for again at each try, so no pointer is held across the change.
      return selector->startButton()->text() == QString::fromUtf8(text);
    })) << locale
        << ": " << selector->startButton()->text().toStdString();
  }
}

}  // namespace
