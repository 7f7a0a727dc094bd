// The noise meter's painters, offscreen: which gauge segments light in which colour, the level
// number's colour, where the history line runs, the bars' colours and heights, the peak markers
// and their timeline on a manual frame ticker, the heat colours, the waterfall's rows and labels,
// and the frequency labels at the edges.

#include "widgets/field_tools/noise_meter_views.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/frame_ticker.h"
#include "support/painted_area.h"
#include "support/wait_until.h"
#include "widgets/common/theme.h"

namespace {

QImage noiseShot(QWidget& widget) { return widget.grab().toImage(); }

int noiseColorDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// Which of `candidates` a pixel is nearest to (a colour drawn translucent over the background
// still lies nearest its own).
int nearestNoiseColor(const QColor& pixel, const QList<QColor>& candidates) {
  int best = 0;
  for (int i = 1; i < candidates.size(); ++i) {
    if (noiseColorDistance(pixel, candidates[i]) < noiseColorDistance(pixel, candidates[best]))
      best = i;
  }
  return best;
}

TEST(NoiseMeterViews, TheGaugeLightsWholeTwentiethsColouredByPosition) {
  const struct {
    double dbfs;
    int lit;
  } cases[] = {{-80, 0}, {-40, 10}, {-19, 16}, {0, 20}, {-100, 0}};
  const QColor track = Theme::instance().colors().surfaceContainerHighest;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dbfs);
    VuMeterPainter gauge;
    gauge.resize(480, gauge.sizeHint().height());
    gauge.setDbfs(c.dbfs);
    EXPECT_EQ(gauge.litSegments(), c.lit);
    const QImage image = noiseShot(gauge);
    for (int i = 0; i < VuMeterPainter::kSegments; ++i) {
      SCOPED_TRACE(i);
      const bool lit = i < c.lit;
      // The middle of the segment towards the inner edge of the ring, where the round ends of the
      // neighbours do not reach.
      const double f = i / 20.0 + 0.025;
      const QColor pixel = image.pixelColor(gauge.pointAt(f, gauge.radius() - 7.5).toPoint());
      const QColor want = lit ? VuMeterPainter::segmentColor(i) : track;
      EXPECT_LE(noiseColorDistance(pixel, want), 12) << pixel.name().toStdString();
    }
  }
  EXPECT_EQ(VuMeterPainter::segmentColor(10), noise_look::kGreen);
  EXPECT_EQ(VuMeterPainter::segmentColor(11), noise_look::kOrange);
  EXPECT_EQ(VuMeterPainter::segmentColor(15), noise_look::kOrange);
  EXPECT_EQ(VuMeterPainter::segmentColor(16), noise_look::kRed);
}

TEST(NoiseMeterViews, TheLevelNumberTakesTheColourOfItsLoudness) {
  const struct {
    double dbfs;
    const char* number;
    QColor color;
  } cases[] = {{-80, "10", noise_look::kGreen},  {-40, "50", noise_look::kGreen},
               {-19, "71", noise_look::kOrange}, {-30, "60", noise_look::kOrange},
               {-10, "80", noise_look::kRed},    {0, "90", noise_look::kRed}};
  DbDisplay display;
  display.resize(320, display.sizeHint().height());
  display.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    display.setLevel(c.dbfs, std::clamp(c.dbfs + 90, 0.0, 130.0));
    EXPECT_EQ(display.number()->text(), QString::fromLatin1(c.number));
    EXPECT_EQ(display.numberColor(), c.color);
    // The colour's change has run.
    ASSERT_TRUE(testing_support::waitUntil([&] {
      const auto fades = display.findChildren<QVariantAnimation*>();
      return std::ranges::all_of(fades, [](const QVariantAnimation* a) {
        return a->state() == QAbstractAnimation::Stopped;
      });
    }));
    // The ink is the colour as far darkened as it must be to read on the page: of its hue.
    // Over the page's colour: a label paints no background of its own under the themed style.
    QImage image(display.number()->size(), QImage::Format_RGB32);
    image.fill(Theme::instance().colors().surface);
    display.number()->render(&image);
    const QColor background = image.pixelColor(0, 0);
    QColor ink = background;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (noiseColorDistance(image.pixelColor(x, y), background) >
            noiseColorDistance(ink, background))
          ink = image.pixelColor(x, y);
      }
    }
    EXPECT_NEAR(ink.hueF() * 360, c.color.hueF() * 360, 12) << ink.name().toStdString();
  }
  display.setLevel(-42.54, 47.46);
  EXPECT_EQ(display.detail()->text(), QStringLiteral("≈ dB SPL  •  -42.5 dBFS"));
}

TEST(NoiseMeterViews, TheHistoryEndsAt299Of300OfTheWidth) {
  const QSizeF size(600, 260);
  EXPECT_EQ(HistoryGraphPainter::pointOf(299, 300, 65, size), QPointF(598, 130));
  EXPECT_EQ(HistoryGraphPainter::pointOf(0, 300, 130, size), QPointF(0, 0));
  EXPECT_EQ(HistoryGraphPainter::pointOf(9, 10, 0, size), QPointF(598, 260));
  EXPECT_EQ(HistoryGraphPainter::pointOf(0, 10, 200, size), QPointF(580, 0));

  const struct {
    int count;
    int firstX;
  } cases[] = {{300, 0}, {100, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    HistoryGraphPainter graph;
    graph.resize(600, 260);
    // 52 dB runs at y 156, clear of the grid and its labels.
    graph.setHistory(QList<double>(c.count, 52));
    const QImage image = noiseShot(graph);
    const QColor background = image.pixelColor(300, 60);
    int first = -1;
    int last = -1;
    for (int x = 0; x < 600; ++x) {
      if (noiseColorDistance(image.pixelColor(x, 156), background) > 30) {
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_NEAR(first, c.firstX, 2);
    EXPECT_NEAR(last, 598, 2);
  }
}

TEST(NoiseMeterViews, AnEmptyHistoryDrawsOnlyTheBackground) {
  HistoryGraphPainter graph;
  graph.resize(300, 200);
  graph.setHistory({});
  const QImage image = noiseShot(graph);
  const QColor background = image.pixelColor(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y), background);
  }
}

class SpectrumBarsTest : public ::testing::Test {
 protected:
  ManualFrameTicker* ticker = new ManualFrameTicker;
  SpectrumBars bars{std::unique_ptr<FrameTicker>(ticker)};

  void SetUp() override { bars.resize(640, 218); }  // bars 200 high over the axis
  // Frames of 10 ms over `seconds`.
  void run(double seconds) {
    for (int i = 0; i < std::lround(seconds * 100); ++i) ticker->advance(10'000);
  }
  int column(int band) const { return int((band + 0.5) * 640 / 32); }
};

TEST_F(SpectrumBarsTest, BarsTakeTheColourAndHeightOfTheirShownLevel) {
  const struct {
    double value;
    QColor color;
  } cases[] = {{0.008, noise_look::kGreen},
               {0.3, noise_look::kOrange},
               {0.31, noise_look::kRed},
               {1, noise_look::kRed}};
  QList<double> bands(32, 0.0);
  for (int i = 0; i < 4; ++i) bands[i * 8] = cases[i].value;
  bars.setBands(bands);
  ASSERT_TRUE(ticker->isRunning());
  const QImage image = noiseShot(bars);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].value);
    const int x = column(i * 8);
    const QColor pixel = image.pixelColor(x, 198);
    EXPECT_EQ(nearestNoiseColor(pixel, {noise_look::kGreen, noise_look::kOrange, noise_look::kRed}),
              QList<QColor>({noise_look::kGreen, noise_look::kOrange, noise_look::kRed})
                  .indexOf(cases[i].color))
        << pixel.name().toStdString();
    int top = 200;
    while (top > 0 && noiseColorDistance(image.pixelColor(x, top - 1), pixel) < 20) --top;
    EXPECT_NEAR(top, 200 * (1 - std::pow(cases[i].value, 0.35)), 2);
  }
}

TEST_F(SpectrumBarsTest, APeakShowsOnlyAboveASliverOfTheHeight) {
  const struct {
    double value;
    bool drawn;
  } cases[] = {{0.008, true}, {1e-6, false}};
  QList<double> bands(32, 0.0);
  bands[4] = cases[0].value;
  bands[20] = cases[1].value;
  bars.setBands(bands);
  run(0.05);
  const QImage image = noiseShot(bars);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const int x = column(c.value == cases[0].value ? 4 : 20);
    const int y = std::min(199, int((1 - std::pow(c.value, 0.35)) * 200) + 1);
    // A peak is its colour at full strength; the bar under it is translucent.
    EXPECT_EQ(noiseColorDistance(image.pixelColor(x, y), noise_look::kGreen) <= 6, c.drawn)
        << image.pixelColor(x, y).name().toStdString();
  }
}

TEST_F(SpectrumBarsTest, APeakHolds1point2SecondsThenFalls) {
  bars.setBands(QList<double>(32, 1.0));
  run(0.5);
  EXPECT_EQ(bars.peaks()[3], 1);
  bars.setBands(QList<double>(32, 0.0));
  run(1.19);
  EXPECT_EQ(bars.peaks()[3], 1);
  run(0.01 + 1.0);
  EXPECT_NEAR(bars.peaks()[3], 0.4, 0.015);
  EXPECT_NEAR(bandDisplayLevel(bars.peaks()[3]), 0.726, 0.01);
  // The bar itself went down within 80 ms.
  EXPECT_EQ(bars.shownLevels()[3], 0);
  run(1);
  EXPECT_EQ(bars.peaks()[3], 0);
}

TEST_F(SpectrumBarsTest, ASettledSpectrumRepaintsNothing) {
  QList<double> bands(32, 0.0);
  bands[10] = 0.5;
  bars.setBands(bands);
  run(0.2);
  bands[10] = 0.2;
  bars.setBands(bands);
  run(0.1);
  // The bar moved to its new height within 80 ms and stays there; the peak above it holds.
  EXPECT_NEAR(bars.shownLevels()[10], std::pow(0.2, 0.35), 1e-9);
  const int before = bars.repaints();
  run(0.5);
  EXPECT_EQ(bars.repaints(), before);
  // Silent bands with their peaks at 0 move nothing either once the peak has fallen.
  bars.setBands(QList<double>(32, 0.0));
  run(3);
  const int settled = bars.repaints();
  run(2);
  EXPECT_EQ(bars.repaints(), settled);
}

TEST(NoiseMeterViews, HeatColoursBlendBetweenTheirStops) {
  const struct {
    double shown;
    QColor color;
  } stops[] = {{0, QColor::fromRgb(0x000000)},    {0.15, QColor::fromRgb(0x0D0D40)},
               {0.30, QColor::fromRgb(0x0000AA)}, {0.36, QColor(0, 41, 204)},
               {0.45, QColor::fromRgb(0x0066FF)}, {0.60, QColor::fromRgb(0x00BCD4)},
               {0.72, QColor::fromRgb(0x4CAF50)}, {0.84, QColor::fromRgb(0xFFEB3B)},
               {0.93, QColor::fromRgb(0xFF9800)}, {1, QColor::fromRgb(0xF44336)}};
  for (const auto& s : stops) {
    SCOPED_TRACE(s.shown);
    const QColor got = heatColor(std::pow(s.shown, 1 / 0.35));
    EXPECT_LE(noiseColorDistance(got, s.color), 2) << got.name().toStdString();
    EXPECT_EQ(got.alpha(), 255);
  }
  EXPECT_EQ(heatColor(-1), QColor(Qt::black));
  EXPECT_EQ(heatColor(2), QColor::fromRgb(0xF44336));
}

TEST(NoiseMeterViews, OneWaterfallRowFillsOnlyTheTopStrip) {
  WaterfallPainter fall;
  fall.resize(640, 400);
  fall.setRows({});
  EXPECT_TRUE(testing_support::paintedArea(&fall, Qt::black, 0) == QRect(0, 0, 640, 400));

  QList<double> row;
  for (int j = 0; j < 32; ++j) row << j / 31.0;
  fall.setRows({row});
  const QImage image = noiseShot(fall);
  for (int j = 0; j < 32; ++j) {
    const QColor cell = image.pixelColor(j * 20 + 10, 1);
    EXPECT_LE(noiseColorDistance(cell, heatColor(j / 31.0)), 3) << j;
  }
  // Below the strip black but for the labels along the bottom.
  QRect lit;
  for (int y = 3; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (image.pixelColor(x, y) != QColor(Qt::black)) lit |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(lit.isEmpty());
  EXPECT_GE(lit.top(), 400 - 2 - 20);
  EXPECT_LE(lit.bottom(), 400 - 2);
  EXPECT_LE(lit.left(), 2);     // "20" at the left edge
  EXPECT_GE(lit.right(), 630);  // "20k" at the right
}

TEST(NoiseMeterViews, ANewWaterfallRowPushesTheOthersDownWithTheirOwnColours) {
  WaterfallPainter fall;
  fall.resize(320, 400);  // rows 2 px high, cells 10 px wide
  const QList<double> quiet(32, 0.0);
  const QList<double> loud(32, 1.0);
  QList<double> ramp;
  for (int j = 0; j < 32; ++j) ramp << j / 31.0;
  const struct {
    QList<QList<double>> rows;
  } frames[] = {{{ramp}}, {{loud, ramp}}, {{quiet, loud, ramp}}, {{ramp, quiet, loud}}};
  for (const auto& frame : frames) {
    fall.setRows(frame.rows);
    const QImage image = noiseShot(fall);
    for (int i = 0; i < frame.rows.size(); ++i) {
      for (int j = 0; j < 32; j += 5) {
        const QColor cell = image.pixelColor(j * 10 + 5, i * 2 + 1);
        ASSERT_LE(noiseColorDistance(cell, heatColor(frame.rows[i][j])), 3)
            << "row " << i << " cell " << j << " " << cell.name().toStdString();
      }
    }
  }
}

TEST(NoiseMeterViews, FrequencyLabelsStayInsideOrStartAtTheLeft) {
  const struct {
    int hertz;
    const char* text;
  } texts[] = {{20, "20"}, {500, "500"}, {1000, "1k"}, {5000, "5k"}, {20000, "20k"}};
  for (const auto& t : texts) EXPECT_EQ(frequencyLabelText(t.hertz), QString::fromLatin1(t.text));

  FreqAxisPainter axis;
  axis.resize(640, FreqAxisPainter::kHeight);
  const QList<QRectF> boxes = axis.labelBoxes();
  ASSERT_EQ(boxes.size(), 7);
  EXPECT_EQ(boxes.first().left(), 0);    // 20 Hz centred on 0, moved inwards
  EXPECT_LE(boxes.last().right(), 640);  // 20 kHz near the right edge, inside
  EXPECT_GT(boxes.last().left(), 600);
  EXPECT_NEAR(boxes[3].center().x(), std::log(50.0) / std::log(1102.5) * 640, 0.01);  // 1k

  // Narrower than a label: each starts at 0, its beginning readable.
  axis.resize(8, FreqAxisPainter::kHeight);
  for (const QRectF& box : axis.labelBoxes()) EXPECT_EQ(box.left(), 0);
  for (const QRectF& box : WaterfallPainter::labelBoxes(QSizeF(8, 100))) EXPECT_EQ(box.left(), 0);
  EXPECT_EQ(frequencyLabelLeft(4, 20, 10), 0);
  EXPECT_EQ(frequencyLabelLeft(600, 20, 610), 590);
}

}  // namespace
