// The light screen over the real holder in virtual time: the window as the light and its grey,
// taps on it, a transmission shown full-window or in the Morse tab, keys that key Morse, and
// closing during a send.

#include "screens/field_tools/flashlight_screen.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include "providers/flashlight/flashlight_provider.h"
#include "support/manual_waits.h"
#include "utils/spawn.h"
#include "widgets/field_tools/morse_views.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ManualWaits;

// Drives one FlashlightScreen over one FlashlightProvider whose waits come from ManualWaits, so a
// Morse send stands still until a test advances the clock. A test acts on one side, the provider
// or the widgets through synthetic input, and reads the result on the other. What is set on the
// provider before open() is what the screen first shows. The screen works on a pointer to the
// provider, so TearDown deletes it while the members still live; the QPointer is null by then if
// the test deleted the screen itself, and deleting null does nothing.
class FlashlightScreenTest : public ::testing::Test {
 protected:
  ManualWaits waits;
  // Declared after `waits` because its initializer calls waits.waiter(); members are destroyed in
  // reverse order, so the waits also outlive the provider.
  FlashlightProvider light{waits.waiter()};
  QPointer<FlashlightScreen> screen;

  void TearDown() override { delete screen.data(); }
  FlashlightScreen* open() {
    screen = new FlashlightScreen(&light);
    screen->resize(480, 800);
    screen->show();
    return screen;
  }
  void tapLight() {
    QTest::mouseClick(screen->lightSurface(), Qt::LeftButton, {},
                      screen->lightSurface()->rect().center());
  }
};

TEST_F(FlashlightScreenTest, TheWindowIsTheLightInTheChosenGrey) {
  open();
  EXPECT_FALSE(screen->showsLight());
  // The grey is brightness × 255 rounded to the nearest whole number, halves up: 0.05 gives 12.75
  // and so 13, 0.5 gives 127.5 and so 128. The controls change to dark somewhere above 0.5 and at
  // the latest at 0.6.
  const struct {
    double brightness;
    int grey;
    bool darkControls;
  } cases[] = {
      {0.05, 13, false}, {0.3, 77, false}, {0.5, 128, false}, {0.6, 153, true}, {1.0, 255, true}};
  light.toggle();
  ASSERT_TRUE(screen->showsLight());
  for (const auto& c : cases) {
    light.setScreenBrightness(c.brightness);
    EXPECT_EQ(screen->lightColor(), QColor(c.grey, c.grey, c.grey)) << c.brightness;
    EXPECT_EQ(screen->lightControlsDark(), c.darkControls) << c.brightness;
  }
  // The light's own slider sets the level; a tap elsewhere switches the light off.
  screen->findChild<QSlider*>(QStringLiteral("lightBrightness"))->setValue(40);
  // The slider counts in percent, so 40 arrives as 0.4, and moving it must not pass for the tap
  // that switches the light off.
  EXPECT_DOUBLE_EQ(light.screenBrightness(), 0.4);
  EXPECT_TRUE(light.isOn());
  tapLight();
  EXPECT_FALSE(light.isOn());
  EXPECT_FALSE(screen->showsLight());
}

TEST_F(FlashlightScreenTest, ATransmissionInTheTorchTabFlashesTheWholeWindow) {
  // One dot in Morse, so the whole send is a single flash.
  light.setMorseInput(QStringLiteral("e"));
  light.setTab(FlashlightTab::morse);
  open();
  ASSERT_EQ(screen->tabBar()->currentIndex(), 1);  // the held tab
  EXPECT_EQ(screen->morseField()->text(), QStringLiteral("e"));
  QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
  ASSERT_TRUE(light.isSending());
  EXPECT_FALSE(screen->showsLight());
  EXPECT_TRUE(screen->blinkIndicator()->lit());
  EXPECT_FALSE(screen->morseField()->isEnabled());
  EXPECT_FALSE(screen->speedSlider()->isEnabled());

  // The send goes on across the change of tab; what changes is where its flash is shown, from the
  // indicator to the window.
  screen->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(light.tab(), FlashlightTab::simple);
  EXPECT_TRUE(screen->showsLight());
  tapLight();  // ignored while sending
  EXPECT_TRUE(light.isOn());
  // Enough virtual time for the lone dot to run out, after which the light goes dark without a
  // tap.
  waits.advance(200ms);
  EXPECT_FALSE(light.isSending());
  EXPECT_FALSE(screen->showsLight());
}

TEST_F(FlashlightScreenTest, SendIsOfferedOnlyForTextThatIsNotBlank) {
  open();
  screen->tabBar()->setCurrentIndex(1);
  QLineEdit* field = screen->morseField();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("  "));
  // The blanks reach the provider as typed; it is the button that disregards them.
  EXPECT_EQ(light.morseInput(), QStringLiteral("  "));
  EXPECT_FALSE(screen->sendButton()->isEnabled());
  QTest::keyClicks(field, QStringLiteral("ok"));
  EXPECT_TRUE(screen->sendButton()->isEnabled());
  field->clear();
  EXPECT_EQ(light.morseInput(), QString());
  EXPECT_FALSE(screen->sendButton()->isEnabled());
}

TEST_F(FlashlightScreenTest, ClosingDuringASendSwitchesTheLightOffAtOnce) {
  light.setMorseInput(QStringLiteral("o"));
  open();
  spawn(light.sendMorse(), QStringLiteral("test send"));
  // spawn has run the send up to a wait inside its first flash. An "o" is three dashes, so more
  // flashes would follow.
  ASSERT_TRUE(light.isOn());
  delete screen.data();
  EXPECT_FALSE(light.isOn());
  EXPECT_FALSE(light.isSending());
  // Long enough for a send that survived the screen to light up again; no wait may be left behind
  // either.
  waits.advance(5s);
  EXPECT_FALSE(light.isOn());
  EXPECT_EQ(waits.pending(), 0);
}

TEST_F(FlashlightScreenTest, KeysKeyMorseOnTheReceivePanel) {
  light.setTab(FlashlightTab::morse);
  light.setMorseMode(MorseMode::receive);
  open();
  QWidget* panel = screen->receivePanel();
  ASSERT_TRUE(panel->isVisible());
  panel->setFocus();
  QTest::keyClick(panel, Qt::Key_Space);
  QTest::keyClick(panel, Qt::Key_3, Qt::KeypadModifier);
  EXPECT_EQ(light.currentCode(), QStringLiteral(".-"));
  EXPECT_EQ(screen->morseTree()->code(), QStringLiteral(".-"));
  // A held key keys once; releases key nothing.
  QTest::keyPress(panel, Qt::Key_1);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
  QApplication::sendEvent(panel, &repeat);
  QTest::keyRelease(panel, Qt::Key_1);
  // One more dot than before: a counted repeat or release would have made it ".-..".
  EXPECT_EQ(light.currentCode(), QStringLiteral(".-."));
  // Tab ends the word and keeps the focus; another key is not taken.
  QTest::keyClick(panel, Qt::Key_Tab);
  EXPECT_EQ(light.decodedText(), QStringLiteral("R "));
  EXPECT_EQ(screen->focusWidget(), panel);
  QTest::keyClick(panel, Qt::Key_A);
  EXPECT_EQ(light.decodedText(), QStringLiteral("R "));
  // Ending the word emptied the code, so the tree has no node to mark.
  EXPECT_EQ(screen->morseTree()->currentNode(), -1);

  // The tree marks the node of the code keyed so far; past four symbols there is none.
  for (int i = 0; i < 4; ++i) QTest::keyClick(panel, Qt::Key_Return);
  EXPECT_EQ(screen->morseTree()->currentNode(), 30);
  QTest::keyClick(panel, Qt::Key_Return);
  EXPECT_EQ(screen->morseTree()->currentNode(), -1);
  // Five dashes are the digit 0. No key ends this character: the pause alone does, and it adds no
  // space as Tab did.
  waits.advance(800ms);
  EXPECT_EQ(light.decodedText(), QStringLiteral("R 0"));
}

TEST(MorseKeys, TheKeyTable) {
  const struct {
    int key;
    MorseKey action;
  } keys[] = {{Qt::Key_Space, MorseKey::dot},     {Qt::Key_1, MorseKey::dot},
              {Qt::Key_Return, MorseKey::dash},   {Qt::Key_Enter, MorseKey::dash},
              {Qt::Key_3, MorseKey::dash},        {Qt::Key_Shift, MorseKey::wordSpace},
              {Qt::Key_Tab, MorseKey::wordSpace}, {Qt::Key_2, MorseKey::wordSpace},
              {Qt::Key_A, MorseKey::none},        {Qt::Key_Escape, MorseKey::none}};
  for (const auto& k : keys) EXPECT_EQ(morseKeyOf(k.key), k.action) << k.key;
}

}  // namespace
