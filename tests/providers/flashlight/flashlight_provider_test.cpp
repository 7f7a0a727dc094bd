// The screen light's transmitter and receiver in virtual time: what is flashed when, how a cancel
// and a new send meet, the limits of the settings, and letters decoded from keyed symbols.

#include <gtest/gtest.h>

#include <array>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include "providers/flashlight/flashlight_provider.h"
#include "providers/flashlight/morse_code.h"
#include "support/manual_waits.h"
#include "utils/json.h"
#include "utils/spawn.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ManualWaits;

// The provider takes its waiting function from this fixture, so time passes just when a test
// advances the waits. The same function logs what the transmitter asks for, which lets a test
// compare a whole transmission with one line of text.
class FlashlightTest : public ::testing::Test {
 protected:
  // Every wait of the transmitter as "+ms" (light on) or "-ms" (dark), in order.
  QStringList waitsSeen;
  ManualWaits waits;
  // Stays null until SetUp, because the wait function below reads it and must cope with being
  // called without a provider. A test that destroys the provider sets it back to null first.
  FlashlightProvider* light = nullptr;
  // Declared after the waits and the log that its function uses. Members are destroyed in reverse
  // order, so the provider goes first and its routines never meet a dead clock.
  std::unique_ptr<FlashlightProvider> owned =
      std::make_unique<FlashlightProvider>([this](std::chrono::milliseconds delay) {
        // Waits asked for while nothing is being sent, such as the pause after a keyed symbol,
        // stay out of the log.
        if (light && light->isSending())
          waitsSeen
              << QStringLiteral("%1%2").arg(light && light->isOn() ? "+" : "-").arg(delay.count());
        return waits.wait(delay);
      });

  void SetUp() override { light = owned.get(); }

  // The routine runs up to its first wait before this returns, so a caller can check the first
  // flash without advancing the time.
  void send(const QString& text) {
    light->setMorseInput(text);
    spawn(light->sendMorse(), QStringLiteral("test send"));
  }
  // Runs the transmission to its end.
  void finish() {
    // The bound is 10000 steps of 10 ms, or 100 virtual seconds, so a sending that never ends
    // fails the test instead of hanging it. The assertion leaves just this helper; the calling
    // test goes on.
    for (int i = 0; i < 10000 && light->isSending(); ++i) waits.advance(10ms);
    ASSERT_FALSE(light->isSending());
  }
};

// At normal speed a dot is 200 ms, a dash 600, the gap inside a letter 200, between letters 600
// and between words 1400. For "E T" that gives +200 -1400 +600: the word gap replaces the letter
// gap, and nothing is waited after the last flash.
TEST_F(FlashlightTest, SendsLettersAndWordsWithTheirGaps) {
  const struct {
    QString input;
    QString timeline;
  } cases[] = {
      {QStringLiteral("sos"),
       QStringLiteral("+200 -200 +200 -200 +200 -600 +600 -200 +600 -200 +600 -600 +200 -200 +200 "
                      "-200 +200")},
      {QStringLiteral("E T"), QStringLiteral("+200 -1400 +600")},
      // Č has no code: the gap before it and the one before B are both waited.
      {QStringLiteral("AČB"),
       QStringLiteral("+200 -200 +600 -600 -600 +600 -200 +200 -200 +200 -200 +200")},
      {QStringLiteral("  e \t\n t  "), QStringLiteral("+200 -1400 +600")},
  };
  // One provider sends all the cases in turn, so each also shows that the one before left nothing
  // behind. The log has to be emptied by hand.
  for (const auto& c : cases) {
    waitsSeen.clear();
    send(c.input);
    finish();
    EXPECT_EQ(waitsSeen.join(QLatin1Char(' ')), c.timeline) << c.input.toStdString();
    EXPECT_FALSE(light->isOn());
    EXPECT_TRUE(light->currentSymbol().isEmpty());
    EXPECT_TRUE(light->currentChar().isEmpty());
  }
}

TEST_F(FlashlightTest, ShowsTheCharacterAndSymbolWhileTheyAreSent) {
  send(QStringLiteral("at"));
  EXPECT_EQ(light->currentChar(), QStringLiteral("A"));
  // The display uses a middle dot and a long dash, while the codes themselves are kept as a full
  // stop and a hyphen.
  EXPECT_EQ(light->currentSymbol(), QString(QChar(0x00B7)));
  EXPECT_TRUE(light->isOn());
  // The dot of A and the gap after it, which brings the routine to the dash.
  waits.advance(200ms + 200ms);
  EXPECT_EQ(light->currentSymbol(), QString(QChar(0x2014)));
  // The dash of A and the gap between letters, which brings it to T.
  waits.advance(600ms + 600ms);
  EXPECT_EQ(light->currentChar(), QStringLiteral("T"));
  finish();
}

TEST_F(FlashlightTest, DurationsFollowTheSpeedAndSettingsStayInTheirLimits) {
  const struct {
    double speed;
    int dot, gap, dash, letter, word;
  } speeds[] = {{1.0, 200, 200, 600, 600, 1400},
                {0.75, 267, 267, 800, 800, 1867},
                {4.0, 50, 50, 150, 150, 350},
                {5.0, 50, 50, 150, 150, 350},
                {0.1, 800, 800, 2400, 2400, 5600}};
  // Each duration is rounded from its own exact value, not built from the rounded dot. At 0.75 the
  // dot is 200 / 0.75 = 266.7, so 267, and the word gap is 1400 / 0.75 = 1866.7, so 1867; seven
  // rounded dots would make 1869. Speeds 5.0 and 0.1 give the durations of the limits 4.0 and
  // 0.25.
  for (const auto& s : speeds) {
    light->setSpeed(s.speed);
    EXPECT_EQ((std::array{light->dotMs(), light->symbolGapMs(), light->dashMs(),
                          light->letterGapMs(), light->wordGapMs()}),
              (std::array{s.dot, s.gap, s.dash, s.letter, s.word}))
        << s.speed;
  }
  light->setSpeed(5);
  EXPECT_DOUBLE_EQ(light->speed(), 4.0);
  light->setSpeed(0.1);
  EXPECT_DOUBLE_EQ(light->speed(), 0.25);
  light->setScreenBrightness(0);
  EXPECT_DOUBLE_EQ(light->screenBrightness(), 0.05);
  light->setScreenBrightness(3);
  EXPECT_DOUBLE_EQ(light->screenBrightness(), 1.0);

  // The speed at the moment of each wait counts.
  light->setSpeed(4.0);
  // At four times the speed the dot is 200 / 4 = 50 ms and the word gap 1400 / 4 = 350 ms.
  send(QStringLiteral("e e"));
  finish();
  EXPECT_EQ(waitsSeen.join(QLatin1Char(' ')), QStringLiteral("+50 -350 +50"));
}

TEST_F(FlashlightTest, BlankInputAndToggleDuringASendChangeNothing) {
  QSignalSpy changes(light, &FlashlightProvider::changed);
  light->setMorseInput(QStringLiteral(" \t "));
  // Drops what setting the text may have signalled, so the count below belongs to the refused send
  // alone.
  changes.clear();
  spawn(light->sendMorse(), QStringLiteral("test send"));
  EXPECT_FALSE(light->isSending());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(waits.pending(), 0);

  light->toggle();
  EXPECT_TRUE(light->isOn());
  light->toggle();
  EXPECT_FALSE(light->isOn());

  send(QStringLiteral("t"));
  // Ignored while sending: the light stays on until the dash has had its 600 ms, then the routine
  // switches it off. After that the toggle works again.
  light->toggle();
  EXPECT_TRUE(light->isOn());
  waits.advance(600ms);
  EXPECT_FALSE(light->isSending());
  EXPECT_FALSE(light->isOn());
  light->toggle();
  EXPECT_TRUE(light->isOn());
}

TEST_F(FlashlightTest, ACancelInADarkGapEndsTheSendingAtOnce) {
  send(QStringLiteral("s"));
  // The dot lasts until 200 ms and its gap until 400 ms, so 250 ms falls in the dark.
  waits.advance(250ms);  // in the gap after the first dot
  ASSERT_FALSE(light->isOn());
  light->cancelSend();
  EXPECT_FALSE(light->isSending());
  EXPECT_TRUE(light->currentChar().isEmpty());
  // Goes far past the end of the abandoned gap. The log leaves out waits made when nothing is
  // being sent, so the pending count is what shows that the old routine has not gone on waiting.
  waits.advance(5s);
  EXPECT_EQ(waitsSeen.join(QLatin1Char(' ')), QStringLiteral("+200 -200"));
  EXPECT_FALSE(light->isOn());
  EXPECT_EQ(waits.pending(), 0);
}

TEST_F(FlashlightTest, StopSilentlyDuringAFlashSwitchesOffAndKeepsTheSettings) {
  light->setSpeed(2.0);
  light->setScreenBrightness(0.4);
  light->setTab(FlashlightTab::morse);
  light->setMorseMode(MorseMode::receive);
  send(QStringLiteral("o"));
  ASSERT_TRUE(light->isOn());
  // Made after the send has begun, so it hears nothing but the stop, which must not notify.
  QSignalSpy changes(light, &FlashlightProvider::changed);
  light->stopSilently();
  EXPECT_FALSE(light->isOn());
  EXPECT_FALSE(light->isSending());
  EXPECT_EQ(changes.count(), 0);
  waits.advance(10s);
  EXPECT_FALSE(light->isOn());
  // The single entry is the first dash, which was under way at the stop.
  EXPECT_EQ(waitsSeen.size(), 1);
  EXPECT_EQ(light->morseInput(), QStringLiteral("o"));
  EXPECT_DOUBLE_EQ(light->speed(), 2.0);
  EXPECT_DOUBLE_EQ(light->screenBrightness(), 0.4);
  EXPECT_EQ(light->tab(), FlashlightTab::morse);
  EXPECT_EQ(light->morseMode(), MorseMode::receive);
}

// A send started right after a cancel, before the cancelled routine's wait has ended: only the new
// text is flashed, and the old routine does not end the new sending when it wakes.
TEST_F(FlashlightTest, ASendRightAfterACancelRunsAlone) {
  send(QStringLiteral("o"));  // dashes of 600 ms
  waits.advance(100ms);
  light->cancelSend();
  // Removes the old dash from the log, leaving the waits of the new text.
  waitsSeen.clear();
  send(QStringLiteral("ee"));
  // The new sending is 500 ms old here: its first dot ended at 200 ms and the letter gap lasts
  // until 800 ms, so E is still the character shown when the old routine wakes.
  waits.advance(500ms);  // the old dash's wait ends at 600 ms
  EXPECT_TRUE(light->isSending());
  EXPECT_EQ(light->currentChar(), QStringLiteral("E"));
  finish();
  EXPECT_EQ(waitsSeen.join(QLatin1Char(' ')), QStringLiteral("+200 -600 +200"));
  EXPECT_FALSE(light->isOn());
}

TEST_F(FlashlightTest, ClosingTheHolderDuringASendEndsItsRoutine) {
  send(QStringLiteral("sos"));
  waits.advance(300ms);
  // Cleared before the provider goes, so the wait function finds null rather than an object being
  // destroyed.
  light = nullptr;
  owned.reset();
  waits.advance(10s);
  EXPECT_EQ(waits.pending(), 0);
}

TEST(MorseCode, TableIsTheInternationalCodeOfLettersAndFigures) {
  const QString keys = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  QString tableKeys;
  for (const auto& entry : morse::codeTable()) tableKeys += entry.key;
  // The loop below walks the table itself and could not notice a missing entry, so completeness
  // and order are settled here first.
  ASSERT_EQ(tableKeys, keys);

  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  // Found from the place of this source file, not from the working directory of the test run.
  const QString peers =
      QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
  // A missing tool fails the test rather than skipping it, so the comparison cannot drop out
  // unnoticed.
  if (node.isEmpty() || !QFileInfo::exists(peers + "/node_modules/morse-decoder/package.json")) {
    FAIL() << "node or morse-decoder is missing in tests/peers: run scripts/install-deps";
  }
  QProcess process;
  process.setWorkingDirectory(peers);
  // The script prints one JSON object with the code of each character, so a single run of node
  // serves the whole table.
  process.start(node, {QStringLiteral("-e"),
                       QStringLiteral("const m = require('morse-decoder'); const out = {};"
                                      "for (const c of '%1') out[c] = m.encode(c);"
                                      "console.log(JSON.stringify(out));")
                           .arg(keys)});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const std::optional<Json> peer = json::parse(process.readAllStandardOutput());
  ASSERT_TRUE(peer.has_value());
  for (const auto& entry : morse::codeTable()) {
    const std::string key(1, entry.key.toLatin1());
    EXPECT_EQ(entry.code.toStdString(), (*peer)[key].get<std::string>()) << key;
    EXPECT_EQ(morse::decode(entry.code), QString(entry.key));
  }
  EXPECT_TRUE(morse::codeOf(QChar(0x010C)).isEmpty());
  EXPECT_EQ(morse::decode(QStringLiteral("......")), QStringLiteral("?"));
}

TEST(MorseCode, TreeHoldsTheLettersDotsLeftDashesRight) {
  const auto& nodes = morse::treeNodes();
  // The root and all the codes of one to four symbols: 1 + 2 + 4 + 8 + 16 = 31. With 26 letters
  // that leaves the four codes without a letter listed below.
  ASSERT_EQ(nodes.size(), 31);
  EXPECT_TRUE(nodes.front().code.isEmpty());
  EXPECT_DOUBLE_EQ(nodes.front().x, 0.5);
  QStringList letterless;
  QString letters;
  for (const auto& n : nodes.mid(1)) {
    if (n.letter.isNull())
      letterless << n.code;
    else
      letters += n.letter;
    EXPECT_EQ(n.code.size(), n.depth);
  }
  EXPECT_EQ(letterless, (QStringList{"..--", ".-.-", "---.", "----"}));
  QString sorted = letters;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // The nodes come level by level, from left to right, so index 1 is the single dot, 2 the single
  // dash and 30 the last node of the fourth level.
  EXPECT_EQ(nodes.at(1).code, QStringLiteral("."));
  EXPECT_EQ(nodes.at(1).letter, QLatin1Char('E'));
  EXPECT_DOUBLE_EQ(nodes.at(1).x, 0.25);
  EXPECT_EQ(nodes.at(2).letter, QLatin1Char('T'));
  // The fourth level has 16 places, each 1/16 wide, and a node stands in the middle of its place:
  // 15.5 / 16 = 31 / 32.
  EXPECT_DOUBLE_EQ(nodes.at(30).x, 31.0 / 32);
}

TEST_F(FlashlightTest, KeyedSymbolsBecomeLettersAfterThePause) {
  light->addDot();
  light->addDash();
  EXPECT_EQ(light->currentCode(), QStringLiteral(".-"));
  EXPECT_EQ(light->codeDisplay(), QString(QChar(0x00B7)) + QChar(0x2014));
  // One millisecond short of the 800 ms pause that ends a letter.
  waits.advance(799ms);
  EXPECT_EQ(light->decodedText(), QString());
  waits.advance(1ms);
  EXPECT_EQ(light->decodedText(), QStringLiteral("A"));
  EXPECT_TRUE(light->currentCode().isEmpty());
  EXPECT_TRUE(light->codeDisplay().isEmpty());

  // The pause is measured from the last symbol.
  light->addDot();
  waits.advance(700ms);
  light->addDot();
  // By now 1499 ms have passed since the first dot but 799 since the second, so the letter must
  // still be open.
  waits.advance(799ms);
  EXPECT_EQ(light->decodedText(), QStringLiteral("A"));
  waits.advance(1ms);
  EXPECT_EQ(light->decodedText(), QStringLiteral("AI"));

  // No character has six dots, so the pause yields a question mark instead of dropping the
  // symbols.
  for (int i = 0; i < 6; ++i) light->addDot();
  waits.advance(800ms);
  EXPECT_EQ(light->decodedText(), QStringLiteral("AI?"));

  // Figures are decoded too, although their five symbols lie outside the tree of letters.
  for (int i = 0; i < 5; ++i) light->addDash();
  waits.advance(800ms);
  EXPECT_EQ(light->decodedText(), QStringLiteral("AI?0"));
}

TEST_F(FlashlightTest, AWordSpaceEndsTheLetterAtOnceAndIsAlwaysAppended) {
  light->addWordSpace();
  light->addWordSpace();
  EXPECT_EQ(light->decodedText(), QStringLiteral("  "));
  light->clearDecoded();
  light->addDot();
  light->addDash();
  light->addDash();
  light->addDash();
  // Ends the open letter without its pause, so J comes before the space.
  light->addWordSpace();
  EXPECT_EQ(light->decodedText(), QStringLiteral("J "));
  // Outlasts the pause of the last dash, which must not add the letter a second time.
  waits.advance(2s);
  EXPECT_EQ(light->decodedText(), QStringLiteral("J "));

  // A letter in progress is dropped by a clear.
  light->addDash();
  light->clearDecoded();
  waits.advance(2s);
  EXPECT_EQ(light->decodedText(), QString());
  EXPECT_TRUE(light->currentCode().isEmpty());
}

// On its own timers, a send or a letter pause under way ends with the provider: a wait left
// suspended would keep its coroutine and timer for the rest of the process once the event loop has
// stopped (a leak at exit).
TEST(FlashlightOwnTimers, WaitsUnderWayEndWithTheProvider) {
  auto provider = std::make_unique<FlashlightProvider>();
  provider->setMorseInput(QStringLiteral("sos"));
  // The task is held here instead of being spawned, so the test can still ask about it once the
  // provider is gone.
  QCoro::Task<void> sending = provider->sendMorse();
  ASSERT_FALSE(sending.isReady());
  // No event loop runs between this and the check below, so the routine has to end within the
  // destructor itself.
  provider.reset();
  EXPECT_TRUE(sending.isReady());
}

}  // namespace
