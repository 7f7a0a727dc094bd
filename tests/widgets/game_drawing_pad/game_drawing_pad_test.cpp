// The drawing pad on a manual frame ticker: the countdown and its chip, the time-out handing over
// the drawing once, "Potvrdit" and "Zrušit" stopping the countdown, taps and strokes on the grid
// (off it and on drawn cells nothing), "Vymazat" keeping the time, and the pattern shown on demand.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "game_logic/arcade/frame_ticker.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace game_drawing_pad_test {

// In microseconds, the unit the manual ticker's advance() counts, so half of it takes 0.5 s off
// the countdown.
constexpr qint64 kSecond = 1'000'000;

// Opens a pad whose callbacks write into the fixture's own lists and counter. Time moves only when
// a test advances the ticker, so the expected remaining times can be exact.
class GameDrawingPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be in place before open() builds a pad: frames() relies on the pad's ticker being a
    // manual one.
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  void TearDown() override {
    // The pad goes first, while the lists its callbacks write into still exist; as members they
    // would be destroyed before it.
    pad.reset();
    installFrameTickerFactory({});
  }

  // Replaces the pad of an earlier call but leaves the recorded answers as they are, so a test
  // that opens several clears them itself.
  GameDrawingPad* open(double timeLimit, TerrainKind kind = TerrainKind::stairs, int n = 8) {
    pad = std::make_unique<GameDrawingPad>(
        n, timeLimit, kind, 0.2,
        [this](const WheelGrid& grid, const WheelMatchResult& result) {
          confirmed << grid;
          results << result.similarity();
        },
        [this] { ++cancels; });
    pad->resize(360, 480);
    pad->show();
    return pad.get();
  }
  // The cast is unchecked. It holds because SetUp's factory makes the tickers, and it needs a pad
  // opened before.
  ManualFrameTicker* frames() const { return static_cast<ManualFrameTicker*>(pad->ticker()); }
  // A press (and a drag through `more`) on the grid at cell-unit positions.
  void stroke(QPointF cell, const QList<QPointF>& more = {}) {
    QWidget* grid = pad->gridArea();
    // Cell units run x to the right and y down. On a grid 320 px wide with 8 cells a cell is 40
    // px, so {2.5, 3.5} lands at (100, 140), the middle of column 2 in row 3.
    const double size = double(grid->width()) / pad->grid().size();
    const auto send = [grid, size](QEvent::Type type, QPointF at) {
      const QPointF px = at * size;
      QMouseEvent event(type, px, grid->mapToGlobal(px), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                        Qt::NoModifier);
      // Sent, not posted: the grid has handled the event on return, so the event may live on the
      // stack and a test may read the drawing at once.
      QCoreApplication::sendEvent(grid, &event);
    };
    send(QEvent::MouseButtonPress, cell);
    for (QPointF at : more) send(QEvent::MouseMove, at);
    send(QEvent::MouseButtonRelease, more.isEmpty() ? cell : more.last());
  }

  std::unique_ptr<GameDrawingPad> pad;
  QList<WheelGrid> confirmed;
  QList<double> results;
  int cancels = 0;
};

TEST_F(GameDrawingPadTest, TheCountdownStartsAFrameLateAndItsTimeOutConfirmsOnce) {
  open(1.5);
  // Whole seconds are rounded up: 1.5 shows as 2s.
  EXPECT_EQ(pad->timerChip()->text(), QStringLiteral("2s"));
  EXPECT_EQ(pad->instructionLabel()->text(), QStringLiteral("Schody — nakresli čtverec"));
  stroke({1.5, 1.5});
  frames()->advance(kSecond);  // the first frame only sets the reference
  EXPECT_EQ(pad->remaining(), 1.5);
  frames()->advance(kSecond / 2);
  EXPECT_EQ(pad->timerChip()->text(), QStringLiteral("1s"));
  EXPECT_EQ(pad->timerChip()->color(), QColor::fromRgba(0xFF4CAF50)) << "two thirds left";
  frames()->advance(kSecond / 2);
  EXPECT_EQ(pad->timerChip()->color(), QColor::fromRgba(0xFFFF9800)) << "a third left";
  EXPECT_TRUE(confirmed.isEmpty());
  frames()->advance(kSecond / 2);
  ASSERT_EQ(confirmed.size(), 1);
  EXPECT_EQ(WheelShape::cellCount(confirmed.first()), 1) << "the drawing as it stood";
  // One drawn cell earns 0.6/36 and 0.4/36, together 1/36 or about 0.028.
  EXPECT_DOUBLE_EQ(results.first(), 0.6 / 36 + 0.4 / 36);
  EXPECT_FALSE(frames()->isRunning());
  // The owner has not removed the pad yet: no second wheel.
  frames()->advance(kSecond);
  EXPECT_EQ(confirmed.size(), 1);
  EXPECT_EQ(cancels, 0);
}

// Both limits belong to the more urgent colour: of 4 seconds, exactly 2 is already orange and
// exactly 1 already red, while 2.01 is still green and reads 3s. A time below zero shows as 0s.
TEST_F(GameDrawingPadTest, TheChipTurnsOrangeAtHalfTimeAndRedAtAQuarter) {
  const QColor green = QColor::fromRgba(0xFF4CAF50);
  const QColor orange = QColor::fromRgba(0xFFFF9800);
  const QColor red = QColor::fromRgba(0xFFF44336);
  const struct {
    double remaining;
    const char* text;
    QColor color;
  } cases[] = {{4, "4s", green},     {2.01, "3s", green}, {2, "2s", orange},
               {1.01, "2s", orange}, {1, "1s", red},      {-0.2, "0s", red}};
  DrawingPadTimerChip chip;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remaining);
    chip.setTime(c.remaining, 4);
    EXPECT_EQ(chip.text(), QLatin1String(c.text));
    EXPECT_EQ(chip.color(), c.color);
  }
}

TEST_F(GameDrawingPadTest, AnAnswerByButtonStopsTheCountdown) {
  const struct {
    const char* button;
    int confirms;
    int cancels;
  } cases[] = {{"Potvrdit", 1, 0}, {"Zrušit", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    confirmed.clear();
    cancels = 0;
    open(3);
    // Two frames, as the first only sets the reference: 2 of the 3 seconds are left when the
    // button is clicked.
    frames()->advance(kSecond);
    frames()->advance(kSecond);
    QPushButton* button = c.confirms ? pad->confirmButton() : pad->cancelButton();
    ASSERT_EQ(button->text(), QString::fromUtf8(c.button));
    button->click();
    EXPECT_FALSE(frames()->isRunning());
    // Still shown while its owner takes it away: the time runs out unheard.
    for (int i = 0; i < 5; ++i) frames()->advance(kSecond);
    EXPECT_EQ(confirmed.size(), c.confirms);
    EXPECT_EQ(cancels, c.cancels);
  }
}

TEST_F(GameDrawingPadTest, OnlyATouchOnAnEmptyCellOfTheGridDrawsIt) {
  open(3);
  stroke({2.5, 3.5});
  // The grid is indexed row first, so x 2.5 and y 3.5 give [3][2].
  EXPECT_TRUE(pad->grid()[3][2]);
  const WheelGrid once = pad->grid();
  stroke({2.1, 3.9});  // the same cell again
  stroke({-0.5, 2.5});
  stroke({8.2, 2.5});
  stroke({2.5, 8.5});
  EXPECT_EQ(pad->grid(), once);
  // A stroke sets the cells it passes over, and only where the pointer was reported.
  stroke({0.5, 0.5}, {{1.5, 0.5}, {4.5, 0.5}, {9.5, 0.5}});
  // The cell from before plus columns 0, 1 and 4 of the top row; the point at 9.5 lies off the
  // grid and adds none.
  EXPECT_EQ(WheelShape::cellCount(pad->grid()), 4);
  EXPECT_TRUE(pad->grid()[0][4]);
  EXPECT_FALSE(pad->grid()[0][2]) << "a fast stroke leaves its gaps";
}

TEST_F(GameDrawingPadTest, ClearingEmptiesTheGridAndKeepsTheTime) {
  open(3);
  frames()->advance(kSecond);
  frames()->advance(kSecond);
  stroke({1.5, 1.5}, {{2.5, 1.5}});
  pad->clearButton()->click();
  EXPECT_EQ(WheelShape::cellCount(pad->grid()), 0);
  // One second of three has been counted, and clearing neither gives it back nor stops the ticker.
  EXPECT_EQ(pad->remaining(), 2.0);
  EXPECT_EQ(pad->timerChip()->text(), QStringLiteral("2s"));
  EXPECT_TRUE(frames()->isRunning());
}

TEST_F(GameDrawingPadTest, ThePatternShowsOnDemandAndCostsNothing) {
  open(3, TerrainKind::asphalt, 12);
  EXPECT_EQ(WheelShape::cellCount(pad->idealBitmap()), 56);
  EXPECT_FALSE(pad->showsPattern());
  EXPECT_EQ(pad->patternButton()->toolTip(), QStringLiteral("Ukázat vzor"));
  pad->patternButton()->click();
  EXPECT_TRUE(pad->showsPattern());
  EXPECT_EQ(pad->patternButton()->toolTip(), QStringLiteral("Skrýt vzor"));
  // Confirmed with the pattern on view and no cell drawn: had the pattern's 56 cells counted as
  // drawing, the similarity would be above 0.
  pad->confirmButton()->click();
  ASSERT_EQ(confirmed.size(), 1);
  EXPECT_EQ(results.first(), 0.0) << "showing the pattern draws nothing";
  pad->patternButton()->click();
  EXPECT_FALSE(pad->showsPattern());
}

}  // namespace game_drawing_pad_test
