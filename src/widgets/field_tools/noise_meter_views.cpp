/*
 * Turns sound levels and frequency bands into the noise meter's number, gauge, history, spectrum
 * and waterfall. Setters store the values and the paint events draw them; only the spectrum also
 * runs on a frame ticker, which moves its bars and peaks between updates. Bars, peak marks and
 * waterfall cells pass through one loudness curve, and both frequency scales use one logarithmic
 * mapping, so they agree with each other. The painted views read theme colours while drawing, but
 * the number display keeps them in style sheets and must be told to refresh them.
 */
#include "widgets/field_tools/noise_meter_views.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/frame_ticker.h"
#include "widgets/common/theme.h"

namespace {

constexpr double kNoiseBandSpan = 1102.5;  // 22,050 Hz / 20 Hz
// Sets the number of bars as well as the width in pixels of the waterfall's image; shorter band
// lists are treated as silent beyond their end.
constexpr int kNoiseBandCount = 32;

QColor noiseAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

QFont noisePixelFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = Theme::font(TextStyle::BodySmall);
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Relative luminance as WCAG defines it: each channel is taken out of the sRGB curve, then
// weighted. Black gives 0 and white 1. Alpha is ignored, so callers need opaque colours.
double noiseLuminance(const QColor& c) {
  const auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `color` as text on the page: the loudness colours and the faint detail are moved towards the
// scheme's text colour until they read at `ratio` (the green and orange number on a light page
// would not).
QColor noiseReadableInk(const QColor& color, double ratio) {
  const ColorScheme& colors = Theme::instance().colors();
  const double back = noiseLuminance(colors.surface);
  QColor ink = color;
  // Each step mixes from the original colour, in twentieths, and is tested at the start of the
  // next round. On a white page an ink of luminance 0.33 has a ratio of 1.05 / 0.38 = 2.76, so a
  // target of 3 moves it at least one step. Step 20 is the full text colour and is taken without a
  // further test.
  for (int step = 1; step <= 20; ++step) {
    const double l = noiseLuminance(ink);
    if ((std::max(l, back) + 0.05) / (std::min(l, back) + 0.05) >= ratio) break;
    ink = Theme::blend(color, colors.onSurface, step / 20.0);
  }
  return ink;
}

// Draws `text` with its left edge at `left` and its box's bottom at `bottom`.
void drawNoiseText(QPainter& painter, const QString& text, double left, double bottom) {
  // Drawing at a point places the baseline there, so the descent is subtracted to bring the box's
  // bottom to the wanted height.
  const QFontMetricsF metrics(painter.font());
  painter.drawText(QPointF(left, bottom - metrics.descent()), text);
}

// The paint events pair these lists with the label boxes by index, so a scale's boxes and texts
// must come from the same list.
QList<int> axisFrequencies() { return {20, 100, 500, 1000, 5000, 10000, 20000}; }
QList<int> waterfallFrequencies() { return {20, 50, 100, 500, 1000, 5000, 10000, 20000}; }

}  // namespace

// The limits belong to the louder colour: exactly 60 is orange and exactly 80 is red.
QColor levelNumberColor(double spl) {
  if (spl >= 80) return noise_look::kRed;
  if (spl >= 60) return noise_look::kOrange;
  return noise_look::kGreen;
}

// The exponent lifts quiet bands so that they can be seen: 0.01 becomes about 0.20 and 0.1 about
// 0.45, while 0 and 1 stay put.
double bandDisplayLevel(double value) {
  const double v = std::clamp(value, 0.0, 1.0);
  return std::pow(v, 0.35);
}

// Expects a level that has already passed through bandDisplayLevel. The limits 0.33 and 0.66 match
// raw values of about 0.04 and 0.31.
QColor bandColor(double shown) {
  if (shown >= 0.66) return noise_look::kRed;
  if (shown >= 0.33) return noise_look::kOrange;
  return noise_look::kGreen;
}

// Takes the raw band value and applies the display curve itself; passing a display level would
// apply it twice.
QColor heatColor(double value) {
  struct Stop {
    double at;
    QRgb color;
  };
  static constexpr Stop stops[] = {{0, 0x000000},    {0.15, 0x0D0D40}, {0.30, 0x0000AA},
                                   {0.45, 0x0066FF}, {0.60, 0x00BCD4}, {0.72, 0x4CAF50},
                                   {0.84, 0xFFEB3B}, {0.93, 0xFF9800}, {1.0, 0xF44336}};
  const double b = bandDisplayLevel(value);
  // The stops must ascend, as the first one above the level ends the search. A level of 0.375 lies
  // halfway between 0.30 and 0.45, which mixes 0x0000AA and 0x0066FF to red 0, green 51 and blue
  // about 213. A level of 1 is below no stop and falls through to the last colour.
  for (size_t i = 0; i + 1 < std::size(stops); ++i) {
    if (b < stops[i + 1].at) {
      const double t = (b - stops[i].at) / (stops[i + 1].at - stops[i].at);
      // Building a QColor from a QRgb ignores its alpha, so the stops come out opaque although
      // their alpha byte is 0.
      const QColor from(stops[i].color);
      const QColor to(stops[i + 1].color);
      auto mix = [t](int a, int c) { return int(std::lround(a + (c - a) * t)); };
      return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                    mix(from.blue(), to.blue()));
    }
  }
  return QColor(stops[std::size(stops) - 1].color);
}

// Integer division drops the remainder, so frequencies from 1000 on should be whole thousands:
// 5000 gives "5k", but 1500 would give "1k".
QString frequencyLabelText(int hertz) {
  if (hertz < 1000) return QString::number(hertz);
  return QString::number(hertz / 1000) + u'k';
}

// Equal ratios of frequency take equal widths. 20 Hz lies at 0, 22,050 Hz at 1, and 1000 Hz at ln
// 50 / ln 1102.5, about 0.56.
double frequencyFraction(double hertz) {
  return std::clamp(std::log(hertz / 20.0) / std::log(kNoiseBandSpan), 0.0, 1.0);
}

double frequencyLabelLeft(double centre, double labelWidth, double width) {
  const double right = width - labelWidth;
  // A label wider than the view starts at 0. This must come before the clamp, whose upper bound
  // may not be below its lower one. With a width of 300 and a label of 12, a centre at 0 gives 0
  // and one at 296 gives 288.
  if (right <= 0) return 0;
  return std::clamp(centre - labelWidth / 2, 0.0, right);
}

// ---------------------------------------------------------------------------------------------

DbDisplay::DbDisplay(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _number = new QLabel(this);
  _number->setObjectName(QStringLiteral("noiseLevelNumber"));
  _number->setAlignment(Qt::AlignCenter);
  _number->setFont(noisePixelFont(64, QFont::Bold));
  _unit = new QLabel(QStringLiteral("dB"), this);
  _unit->setAlignment(Qt::AlignCenter);
  _unit->setFont(noisePixelFont(18, QFont::Medium));
  _unit->setProperty("keepsLanguage", true);
  _detail = new QLabel(this);
  _detail->setObjectName(QStringLiteral("noiseLevelDetail"));
  _detail->setAlignment(Qt::AlignCenter);
  _detail->setFont(noisePixelFont(11));
  _detail->setProperty("keepsLanguage", true);
  column->addWidget(_number);
  column->addWidget(_unit);
  column->addSpacing(2);
  column->addWidget(_detail);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(100);
  connect(_fade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { paintNumber(value.value<QColor>()); });
  // No number colour has been shown yet, so this styles only the unit and the detail; the call
  // after it sets the first number and its colour.
  retheme();
  setLevel(-80, 10);
}

// The colour follows the unrounded level, so 59.6 reads "60" but is still green.
void DbDisplay::setLevel(double dbfs, double spl) {
  _number->setText(QString::number(spl, 'f', 0));
  _detail->setText(QStringLiteral("≈ dB SPL  •  %1 dBFS").arg(dbfs, 0, 'f', 1));
  const QColor target = levelNumberColor(spl);
  // Compared with the fade's goal and not with the colour on screen, so that repeated levels in
  // the same range don't restart a running fade.
  if (target == _target) return;
  _target = target;
  if (!_shown.isValid()) {
    paintNumber(target);
    return;
  }
  // A new fade starts from the colour now on screen, which may be halfway through the last one, so
  // the number never jumps in colour.
  _fade->stop();
  _fade->setStartValue(_shown);
  _fade->setEndValue(target);
  _fade->start();
}

// Keeps the unadjusted colour and adapts only the style sheet to the page. A later fade or theme
// change can then start from the true colour. A ratio of 3 is WCAG's minimum for large text.
void DbDisplay::paintNumber(const QColor& color) {
  _shown = color;
  _number->setStyleSheet(QStringLiteral("color: %1;").arg(noiseReadableInk(color, 3.0).name()));
}

// Has to be called after a theme change, as colours written into style sheets don't follow the
// theme.
void DbDisplay::retheme() {
  const QColor onSurface = Theme::instance().colors().onSurface;
  _unit->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(noiseAlpha(onSurface, 180))));
  // Mixed into an opaque colour first, because the contrast calculation takes no account of alpha.
  // The small text needs the stricter ratio of 4.5.
  const QColor faint = Theme::blend(Theme::instance().colors().surface, onSurface, 100 / 255.0);
  _detail->setStyleSheet(QStringLiteral("color: %1;").arg(noiseReadableInk(faint, 4.5).name()));
  if (_shown.isValid()) paintNumber(_shown);
}

// ---------------------------------------------------------------------------------------------

VuMeterPainter::VuMeterPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noiseGauge"));
  // The extra height on both sides of the area gives room to what reaches past the half circle's
  // baseline, such as the round line ends and the needle's hub.
  setFixedHeight(kAreaHeight + 2 * kOverhang);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VuMeterPainter::setDbfs(double dbfs) {
  if (dbfs == _dbfs) return;
  _dbfs = dbfs;
  update();
}

int VuMeterPainter::litSegments() const {
  // Maps -80 to 0 dBFS onto 0 to 1. A segment is lit as soon as the level passes its start, so a
  // partly reached one counts and -80 lights none. The paint event uses the same test; change both
  // together.
  const double v = std::clamp((_dbfs + 80) / 80, 0.0, 1.0);
  int lit = 0;
  while (lit < kSegments && double(lit) / kSegments < v) ++lit;
  return lit;
}

QColor VuMeterPainter::segmentColor(int index) {
  // Judged by the segment's start, with the limits still in the quieter colour: orange begins
  // above the half (-40 dBFS) and red above three quarters (-20 dBFS).
  const double at = double(index) / kSegments;
  if (at > 0.75) return noise_look::kRed;
  if (at > 0.5) return noise_look::kOrange;
  return noise_look::kGreen;
}

QRectF VuMeterPainter::area() const { return QRectF(0, kOverhang, width(), kAreaHeight); }

double VuMeterPainter::radius() const {
  const QRectF a = area();
  // The smaller of half the width and the full height lets the half circle fit both ways, with 5 %
  // to spare.
  return 0.95 * std::min(a.width() / 2, a.height());
}

QPointF VuMeterPainter::pointAt(double f, double distance) const {
  const QRectF a = area();
  const QPointF centre(a.width() / 2, a.bottom());
  // With y pointing down, angles from π to 2π pass over the top: f = 0 is the left end, 0.5 the
  // highest point and 1 the right end.
  const double angle = std::numbers::pi + f * std::numbers::pi;
  return centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
}

void VuMeterPainter::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF a = area();
  const QPointF centre(a.width() / 2, a.bottom());
  const double r = radius();
  const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  // The angles of the description run clockwise with y down; Qt's run counter-clockwise.
  auto arc = [&](double fromAngle, double sweep, const QColor& color) {
    QPainterPath path;
    const double startDegrees = -fromAngle * 180 / std::numbers::pi;
    const double spanDegrees = -sweep * 180 / std::numbers::pi;
    // Moves to the arc's start first; arcTo alone would add a line from the path's origin.
    path.arcMoveTo(ring, startDegrees);
    path.arcTo(ring, startDegrees, spanDegrees);
    painter.strokePath(path, QPen(color, 18, Qt::SolidLine, Qt::RoundCap));
  };
  arc(std::numbers::pi, std::numbers::pi, colors.surfaceContainerHighest);
  const double v = std::clamp((_dbfs + 80) / 80, 0.0, 1.0);
  // Each segment sweeps 0.01 radians further than its share, so neighbours overlap and no seam
  // shows.
  for (int i = 0; i < kSegments && double(i) / kSegments < v; ++i)
    arc(std::numbers::pi + double(i) / kSegments * std::numbers::pi,
        std::numbers::pi / kSegments + 0.01, segmentColor(i));
  painter.setPen(QPen(noiseAlpha(colors.onSurface, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre, pointAt(v, r));
  painter.setPen(Qt::NoPen);
  painter.setBrush(noiseAlpha(colors.onSurface, 180));
  painter.drawEllipse(centre, 6, 6);
  painter.setFont(noisePixelFont(10));
  painter.setPen(noiseAlpha(colors.onSurface, 120));
  const QFontMetricsF metrics(painter.font());
  // Positions follow the needle's mapping, (dB + 80) / 80: -60 lies at 0.25.
  const struct {
    double f;
    const char* text;
  } scale[] = {{0, "-80"}, {0.25, "-60"}, {0.5, "-40"}, {0.75, "-20"}, {1, "0"}};
  for (const auto& mark : scale) {
    const QPointF at = pointAt(mark.f, r - 28);
    const QString text = QString::fromLatin1(mark.text);
    // The text box is centred on its point, 28 px inside the ring's middle line.
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    painter.drawText(QRectF(at - QPointF(size.width() / 2, size.height() / 2), size),
                     Qt::AlignCenter, text);
  }
}

// ---------------------------------------------------------------------------------------------

HistoryGraphPainter::HistoryGraphPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noiseHistory"));
}

void HistoryGraphPainter::setHistory(QList<double> levels) {
  _levels = std::move(levels);
  update();
}

QPointF HistoryGraphPainter::pointOf(int index, int count, double level, QSizeF size) {
  // The width holds 300 places and the list is aligned to the right: with 100 levels the first
  // lies at 200/300 of the width and the last at 299/300. In a longer list the oldest points fall
  // left of the view.
  const double x = size.width() / 300 * (index - count + 300);
  // 130 dB is the top edge and 0 the bottom; levels beyond them stay on the edge.
  const double y = (1 - std::clamp(level / 130, 0.0, 1.0)) * size.height();
  return {x, y};
}

void HistoryGraphPainter::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter painter(this);
  const QSizeF size = this->size();
  painter.fillRect(rect(), noiseAlpha(colors.surfaceContainerHighest, 80));
  if (_levels.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath line;
  const int n = int(_levels.size());
  line.moveTo(pointOf(0, n, _levels[0], size));
  for (int i = 1; i < n; ++i) line.lineTo(pointOf(i, n, _levels[i], size));
  painter.strokePath(
      line, QPen(noiseAlpha(colors.primary, 200), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The straight horizontal lines stay crisp without smoothing.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Each fraction is 1 - dB / 130, measured from the top: 30 dB lies at 0.769. A change of the 130
  // dB range in pointOf must be made here too.
  const struct {
    double f;
    const char* label;
  } grid[] = {{1.0, "0"},    {0.769, "30"},  {0.538, "60"},
              {0.308, "90"}, {0.077, "120"}, {0.0, "130 dB"}};
  painter.setFont(noisePixelFont(9));
  for (const auto& g : grid) {
    const double y = g.f * size.height();
    painter.setPen(QPen(noiseAlpha(colors.onSurface, 15), 1));
    painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    painter.setPen(noiseAlpha(colors.onSurface, 80));
    drawNoiseText(painter, QString::fromLatin1(g.label), 4, y - 1);
  }
  painter.setPen(QPen(noiseAlpha(noise_look::kRed, 60), 1));
  painter.drawLine(QPointF(0, 0.02 * size.height()), QPointF(size.width(), 0.02 * size.height()));
  // 45/130 from the top is the 85 dB line.
  const double loud = 45.0 / 130 * size.height();
  painter.setPen(QPen(noiseAlpha(noise_look::kOrange, 40), 1));
  painter.drawLine(QPointF(0, loud), QPointF(size.width(), loud));
}

// ---------------------------------------------------------------------------------------------

FreqAxisPainter::FreqAxisPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noiseFrequencyAxis"));
  setFixedHeight(kHeight);
  connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

QList<QRectF> FreqAxisPainter::labelBoxes() const {
  const QFontMetricsF metrics(noisePixelFont(9));
  QList<QRectF> boxes;
  for (int hertz : axisFrequencies()) {
    const QString text = frequencyLabelText(hertz);
    const double w = metrics.horizontalAdvance(text);
    // The outer labels are pushed inwards, as centring "20" on the left edge would cut it in half.
    const double left = frequencyLabelLeft(frequencyFraction(hertz) * width(), w, width());
    boxes << QRectF(left, (height() - metrics.height()) / 2, w, metrics.height());
  }
  return boxes;
}

void FreqAxisPainter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(noisePixelFont(9));
  painter.setPen(noiseAlpha(Theme::instance().colors().onSurface, 120));
  const QList<QRectF> boxes = labelBoxes();
  const QList<int> frequencies = axisFrequencies();
  for (int i = 0; i < boxes.size(); ++i)
    painter.drawText(boxes[i], Qt::AlignCenter, frequencyLabelText(frequencies[i]));
}

// ---------------------------------------------------------------------------------------------

SpectrumBars::SpectrumBars(std::unique_ptr<FrameTicker> ticker, QWidget* parent)
    : QWidget(parent),
      _ticker(ticker ? std::move(ticker) : std::make_unique<PreciseFrameTicker>()) {
  setObjectName(QStringLiteral("noiseSpectrum"));
  _axis = new FreqAxisPainter(this);
  // Connected before the start, so that no frame is missed. A null ticker was replaced by a
  // PreciseFrameTicker above, so the pointer can be used without a test.
  connect(_ticker.get(), &FrameTicker::frame, this, &SpectrumBars::onTick);
  _ticker->start();
}

// Stops the frames while the members that onTick uses still exist.
SpectrumBars::~SpectrumBars() { _ticker->stop(); }

QRect SpectrumBars::barArea() const {
  // The axis takes its fixed height from the bottom; a widget lower than that gets an empty bar
  // area, not a negative one.
  return QRect(0, 0, width(), std::max(0, height() - FreqAxisPainter::kHeight));
}

void SpectrumBars::resizeEvent(QResizeEvent*) {
  _axis->setGeometry(0, barArea().height(), width(), FreqAxisPainter::kHeight);
}

// The first call puts the bars in place at once. Later calls only set a new goal, starting from
// the height now shown, and onTick does the moving. An unchanged goal leaves a running move alone.
void SpectrumBars::setBands(QList<double> bands) {
  _bands = std::move(bands);
  for (int i = 0; i < kNoiseBandCount; ++i) {
    const double target = bandDisplayLevel(i < _bands.size() ? _bands[i] : 0.0);
    if (!_placed) {
      _shown[i] = _from[i] = _to[i] = target;
      _moved[i] = kMoveSeconds;
    } else if (target != _to[i]) {
      _from[i] = _shown[i];
      _to[i] = target;
      _moved[i] = 0;
    }
  }
  // Later changes need no repaint here, as the next ticks ask for it while the bars move.
  if (!_placed) update(barArea());
  _placed = true;
}

void SpectrumBars::onTick(qint64 microsecondsSinceStart) {
  // The first frame only records the time, since there is no earlier one to measure from; 0 stands
  // for no frame yet.
  if (_lastTick == 0) {
    _lastTick = microsecondsSinceStart;
    return;
  }
  const double dt = double(microsecondsSinceStart - _lastTick) / 1'000'000.0;
  _lastTick = microsecondsSinceStart;
  bool changed = false;
  for (int i = 0; i < kNoiseBandCount; ++i) {
    // Peaks are kept as raw band values, unlike the bar heights, which are display levels; the
    // paint event converts them.
    const double v = i < _bands.size() ? _bands[i] : 0.0;
    if (v >= _peaks[i]) {
      // A peak that stays where it is (a silent band at 0) repaints nothing.
      if (v != _peaks[i]) changed = true;
      _peaks[i] = v;
      _holds[i] = 0;
    } else {
      // A peak stays for the hold time and then falls at a steady rate. Once the band's value is
      // at or above it again, it takes that value and a new hold begins.
      _holds[i] += dt;
      if (_holds[i] > kHoldSeconds) {
        const double p = std::clamp(_peaks[i] - kFallPerSecond * dt, 0.0, 1.0);
        if (p != _peaks[i]) {
          _peaks[i] = p;
          changed = true;
        }
      }
    }
    if (_moved[i] < kMoveSeconds) {
      // Capped at the full duration, so that a late frame ends the move at its goal and not beyond
      // it.
      _moved[i] = std::min(kMoveSeconds, _moved[i] + dt);
      _shown[i] = _from[i] + (_to[i] - _from[i]) * (_moved[i] / kMoveSeconds);
      changed = true;
    }
  }
  if (changed) {
    ++_repaints;
    update(barArea());
  }
}

void SpectrumBars::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter painter(this);
  const QRectF area = barArea();
  // The translucent background and bars worked out over the page once, so that every fill is
  // opaque: translucent fills of this size cost the raster engine many times more.
  const QColor page = palette().color(QPalette::Window);
  const QColor base = Theme::blend(page, colors.surfaceContainerHighest, 80 / 255.0);
  painter.fillRect(area, base);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double column = area.width() / kNoiseBandCount;
  // Leaves 1 px free on each side of a bar; in a very narrow view the width stops at 0.
  const double barWidth = std::max(0.0, column - 2);
  for (int i = 0; i < kNoiseBandCount; ++i) {
    const double left = i * column + 1;
    // Silent bands keep a stub 2 px high.
    const double height = std::max(area.height() * _shown[i], 2.0);
    const QRectF bar(left, area.bottom() - height, barWidth, height);
    // Limited to half the bar's width and height, so that the two corners never overlap: a bar 4
    // px wide gets corners of 2.
    const double corner = std::min({3.0, barWidth / 2, height / 2});
    // The colour comes from the goal and not from the moving height, so it changes at once while
    // the bar is still on its way.
    const QColor color = Theme::blend(base, bandColor(_to[i]), 200 / 255.0);
    // The body as a plain rectangle, only its rounded top smoothed: a smoothed tall bar costs
    // several times as much to fill.
    // They meet on a whole pixel row, so that no row is covered twice or missed.
    const double join = std::min(bar.bottom(), std::ceil(bar.top() + 2 * corner));
    // With a bar top at 10.4 and corners of 3, the body starts at row 17. Where the cap takes up
    // the whole bar, this rectangle has no height.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(bar.left(), join, bar.width(), bar.bottom() - join), color);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath top;
    const QRectF cap(bar.left(), bar.top(), bar.width(), join - bar.top());
    top.moveTo(cap.bottomLeft());
    top.lineTo(cap.left(), cap.top() + corner);
    top.quadTo(cap.topLeft(), QPointF(cap.left() + corner, cap.top()));
    top.lineTo(cap.right() - corner, cap.top());
    top.quadTo(cap.topRight(), QPointF(cap.right(), cap.top() + corner));
    top.lineTo(cap.bottomRight());
    top.closeSubpath();
    painter.setBrush(color);
    painter.drawPath(top);
  }
  // A second pass, so that the peak marks lie on top of the bars. It relies on the smoothing and
  // the missing outline left set by the first.
  for (int i = 0; i < kNoiseBandCount; ++i) {
    const double b = bandDisplayLevel(_peaks[i]);
    if (b <= 0.01) continue;
    painter.setBrush(bandColor(b));
    painter.drawRoundedRect(QRectF(i * column + 1, (1 - b) * area.height(), barWidth, 2), 1, 1);
  }
}

// ---------------------------------------------------------------------------------------------

WaterfallPainter::WaterfallPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noiseWaterfall"));
  // Qt then doesn't clear the background before painting, so the paint event must cover the whole
  // area itself, which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaterfallPainter::setRows(QList<QList<double>> rows) {
  _rows = std::move(rows);
  update();
}

QList<QRectF> WaterfallPainter::labelBoxes(QSizeF size) {
  const QFontMetricsF metrics(noisePixelFont(9));
  QList<QRectF> boxes;
  for (int hertz : waterfallFrequencies()) {
    const QString text = frequencyLabelText(hertz);
    const double w = metrics.horizontalAdvance(text);
    const double left =
        frequencyLabelLeft(frequencyFraction(hertz) * size.width(), w, size.width());
    // Labels end 2 px above the bottom edge and lie over the picture.
    boxes << QRectF(left, size.height() - 2 - metrics.height(), w, metrics.height());
  }
  return boxes;
}

void WaterfallPainter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (_rows.isEmpty()) return;
  // One texel per cell, scaled onto the rows held: each cell covers its share of the area exactly,
  // without seams, and a frame costs one scaled image instead of 6,400 rectangles.
  const int rows = std::min(int(_rows.size()), kRows);
  // A new spectrum moves the rows down by one: the rows drawn before are the same lists (shared,
  // never changed), so their texels are taken over and only the new row is coloured.
  QImage cells(kNoiseBandCount, rows, QImage::Format_RGB32);
  // A new image's pixels are undefined; rows with fewer values than bands keep this black at their
  // right end.
  cells.fill(Qt::black);
  for (int i = 0; i < rows; ++i) {
    const QList<double>& row = _rows[i];
    auto* line = reinterpret_cast<QRgb*>(cells.scanLine(i));
    int before = -1;
    // Looks for the row one place higher, where it was before a new one came in on top, and at its
    // own place, for a repaint without new data. The same data pointer means the same shared list.
    for (int k : {i - 1, i}) {
      if (k >= 0 && k < _cells.height() && k < _cellRows.size() &&
          _cellRows[k].constData() == row.constData())
        before = k;
    }
    if (before >= 0) {
      std::copy_n(reinterpret_cast<const QRgb*>(_cells.constScanLine(before)), kNoiseBandCount,
                  line);
      continue;
    }
    const int count = std::min(int(row.size()), kNoiseBandCount);
    for (int j = 0; j < count; ++j) line[j] = heatColor(row[j]).rgb();
  }
  _cells = cells;
  // Holding these lists keeps their buffers alive. Otherwise a freed address could be reused by a
  // new row, and the pointer comparison would take over the wrong colours.
  _cellRows = _rows.mid(0, rows);
  // Rows fill the area from the top by their share of kRows, so a quarter of them covers the top
  // quarter and the rest stays black.
  painter.drawImage(QRectF(0, 0, width(), rows * double(height()) / kRows), _cells);
  painter.setFont(noisePixelFont(9));
  // Translucent white in every theme, since the background here is black and not the page's
  // colour.
  painter.setPen(QColor(255, 255, 255, 153));
  const QList<QRectF> boxes = labelBoxes(size());
  const QList<int> frequencies = waterfallFrequencies();
  for (int i = 0; i < boxes.size(); ++i)
    painter.drawText(boxes[i], Qt::AlignCenter, frequencyLabelText(frequencies[i]));
}
