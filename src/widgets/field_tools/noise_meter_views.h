#pragma once
// The noise meter's drawn views: the level number, the semicircular gauge, the level history, the
// spectrum bars with falling peak markers over their frequency axis, and the waterfall with its
// heat colours. Each paints the data it was last given with QPainter and holds no model.
//
// The bands run logarithmically from 20 Hz to 22,050 Hz, band i in the i-th of 32 equal columns:
// a frequency f lies at ln(f / 20) / ln(1102.5) of the width. Bars, peaks and heat colours show a
// band value v (0 to 1) as v^0.35, which lifts quiet bands into sight.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class FrameTicker;
class QLabel;
class QVariantAnimation;

namespace noise_look {
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kOrange{0xFF, 0x98, 0x00};
inline const QColor kRed{0xF4, 0x43, 0x36};
}  // namespace noise_look

// Red from 80 dB SPL, orange from 60, green below.
QColor levelNumberColor(double spl);
// v limited to 0 to 1 and raised to 0.35.
double bandDisplayLevel(double value);
// Red from a shown level of 0.66, orange from 0.33, green below.
QColor bandColor(double shown);
// The waterfall's colour of a band value: black through blues, cyan, green, yellow and orange to
// red, by the shown level.
QColor heatColor(double value);
// "20", "500", "1k", "20k": hertz below 1000, whole thousands and "k" from there.
QString frequencyLabelText(int hertz);
// Where `hertz` lies across the bands, 0 to 1.
double frequencyFraction(double hertz);
// The left edge of a label `labelWidth` wide centred on `centre`, moved inwards to stay within
// `width`; at 0 when the label is wider than the view, so its start stays readable.
double frequencyLabelLeft(double centre, double labelWidth, double width);

// The level as a large number of dB SPL in its colour, "dB" under it and the dBFS value in small.
// The texts are drawn in their colours darkened (or lightened) towards the page's text colour as
// far as they need to read on the page.
class DbDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit DbDisplay(QWidget* parent = nullptr);
  void setLevel(double dbfs, double spl);
  QLabel* number() const { return _number; }
  QLabel* detail() const { return _detail; }
  // The colour the number has, or moves to while its 100 ms change runs.
  QColor numberColor() const { return _target; }
  void retheme();

 private:
  void paintNumber(const QColor& color);

  QLabel* _number = nullptr;
  QLabel* _unit = nullptr;
  QLabel* _detail = nullptr;
  QVariantAnimation* _fade = nullptr;
  QColor _target;
  QColor _shown;
};

// The gauge: a half ring lit in twentieths from the left as the level rises from −80 to 0 dBFS,
// green, then orange past half, red past three quarters, with a needle and a scale.
class VuMeterPainter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSegments = 20;
  // The drawing area's height; the widget is taller by the ring's half width above and below, so
  // the ring's top and its round ends are not cut off.
  static constexpr int kAreaHeight = 110;
  static constexpr int kOverhang = 10;

  explicit VuMeterPainter(QWidget* parent = nullptr);
  void setDbfs(double dbfs);
  double dbfs() const { return _dbfs; }
  int litSegments() const;
  static QColor segmentColor(int index);
  // The drawing area within the widget.
  QRectF area() const;
  // The point at fraction `f` of the half ring (0 left, 0.5 top, 1 right) and `distance` from the
  // centre, in the widget's coordinates.
  QPointF pointAt(double f, double distance) const;
  double radius() const;
  QSize sizeHint() const override { return {320, kAreaHeight + 2 * kOverhang}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _dbfs = -80;
};

// The last 300 levels as a line from left to right over a dB grid, with the 85 dB and the top
// marks; the newest level always at 299/300 of the width.
class HistoryGraphPainter : public QWidget {
  Q_OBJECT
 public:
  explicit HistoryGraphPainter(QWidget* parent = nullptr);
  void setHistory(QList<double> levels);
  // Where level `index` of `count` is drawn in an area of `size`.
  static QPointF pointOf(int index, int count, double level, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<double> _levels;
};

// The frequency labels under the spectrum bars, 18 px high.
class FreqAxisPainter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 18;
  explicit FreqAxisPainter(QWidget* parent = nullptr);
  // The labels' boxes at the current width, in order (20 Hz to 20 kHz).
  QList<QRectF> labelBoxes() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The spectrum: 32 bars over the axis, each with a peak marker that stays 1.2 s after the band
// last reached it and then falls 0.6 a second. The peaks and the bars' 80 ms height changes run on
// the frame ticker, which runs as long as the view exists; a frame repaints only what moved.
class SpectrumBars : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kHoldSeconds = 1.2;
  static constexpr double kFallPerSecond = 0.6;
  static constexpr double kMoveSeconds = 0.08;

  // Without a ticker, a precise 16 ms one.
  explicit SpectrumBars(std::unique_ptr<FrameTicker> ticker = nullptr, QWidget* parent = nullptr);
  ~SpectrumBars() override;
  void setBands(QList<double> bands);
  const std::array<double, 32>& peaks() const { return _peaks; }
  // The bars' heights as drawn now, as shown levels (0 to 1).
  const std::array<double, 32>& shownLevels() const { return _shown; }
  FrameTicker* ticker() const { return _ticker.get(); }
  FreqAxisPainter* axis() const { return _axis; }
  // The area of the bars (all but the axis).
  QRect barArea() const;
  // How many frames found something to repaint.
  int repaints() const { return _repaints; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onTick(qint64 microsecondsSinceStart);

  std::unique_ptr<FrameTicker> _ticker;
  FreqAxisPainter* _axis = nullptr;
  QList<double> _bands;
  std::array<double, 32> _peaks{};
  std::array<double, 32> _holds{};
  // Each bar's move: from where it was to its band's level, over kMoveSeconds.
  std::array<double, 32> _shown{};
  std::array<double, 32> _from{};
  std::array<double, 32> _to{};
  std::array<double, 32> _moved{};
  bool _placed = false;
  qint64 _lastTick = 0;
  int _repaints = 0;
};

// The waterfall: the newest spectrum as the top row of 200, older ones further down, each cell in
// its heat colour on black, with frequency labels along the bottom.
class WaterfallPainter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 200;
  explicit WaterfallPainter(QWidget* parent = nullptr);
  void setRows(QList<QList<double>> rows);
  const QList<QList<double>>& rows() const { return _rows; }
  // The labels' boxes in an area of `size`.
  static QList<QRectF> labelBoxes(QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<QList<double>> _rows;
  // The cells as last drawn, one texel each, and the rows they were coloured from (held, so that
  // no other row can take their place in memory while they are compared).
  QImage _cells;
  QList<QList<double>> _cellRows;
};
