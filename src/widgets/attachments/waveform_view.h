#pragma once
// A level trace: one vertical line with round ends per peak, spread evenly over the view's width
// and centred on its middle. With a progress, the lines past it are drawn faded. Used by the
// recording bubble, the sound proposal sheet and the pending proposals.

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

// One line of the trace, in the view's coordinates.
struct WaveformLine {
  double x = 0;
  double top = 0;
  double bottom = 0;
  double width = 0;
  bool faded = false;
};

// The lines `peaks` give on a canvas of `width` × `height`: slot s = width / n, line width
// clamp(s − 2, 1, 8), line i at x = i·s + s/2, length clamp(peak, 0, 1)·height kept within
// [2, height]; faded when a progress is given and x lies past width × progress.
QList<WaveformLine> waveformLines(const QList<double>& peaks, double width, double height,
                                  std::optional<double> progress);

class WaveformView : public QWidget {
  Q_OBJECT
 public:
  explicit WaveformView(QWidget* parent = nullptr);
  WaveformView(QList<double> peaks, QColor color, std::optional<double> progress = std::nullopt,
               QWidget* parent = nullptr);

  // Each of these repaints, even when the list is equal to the last one (a trace that grew in
  // place is a new list to the view).
  void setPeaks(QList<double> peaks);
  void setColor(QColor color);
  void setProgress(std::optional<double> progress);

  const QList<double>& peaks() const { return _peaks; }
  QColor color() const { return _color; }
  std::optional<double> progress() const { return _progress; }

  QSize sizeHint() const override { return {120, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<double> _peaks;
  QColor _color;
  std::optional<double> _progress;
};
