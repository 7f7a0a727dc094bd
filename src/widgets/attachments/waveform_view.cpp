/*
 * Turns a list of peaks into vertical strokes and paints them as a level trace. The setters store
 * peaks, colour and progress and ask for a repaint; paintEvent then has waveformLines work out the
 * geometry from the widget's current size, so nothing is cached between paints and a resize needs
 * no extra step. The geometry function touches no widget state.
 */
#include "widgets/attachments/waveform_view.h"

#include <QPainter>
#include <algorithm>

QList<WaveformLine> waveformLines(const QList<double>& peaks, double width, double height,
                                  std::optional<double> progress) {
  QList<WaveformLine> lines;
  if (peaks.isEmpty()) return lines;
  const double slot = width / double(peaks.size());
  // Ten peaks over 120 give slots of 12 and strokes clamped from 10 to 8; sixty give slots of 2
  // and strokes of 1.
  const double lineWidth = std::clamp(slot - 2.0, 1.0, 8.0);
  // Progress 0 and no progress differ: 0 puts the stop at the left edge and fades the lines, while
  // nullopt fades none.
  const std::optional<double> stop =
      progress ? std::optional<double>(width * *progress) : std::nullopt;
  lines.reserve(peaks.size());
  for (qsizetype i = 0; i < peaks.size(); ++i) {
    const double x = double(i) * slot + slot / 2.0;
    // A silent peak still shows as a dot; a view lower than 2 draws lines of its own height.
    const double length =
        std::clamp(std::clamp(peaks[i], 0.0, 1.0) * height, std::min(2.0, height), height);
    // At height 40 a peak of 0.5 has length 20 and runs from 10 to 30.
    lines << WaveformLine{x, height / 2.0 - length / 2.0, height / 2.0 + length / 2.0, lineWidth,
                          stop && x > *stop};
  }
  return lines;
}

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
  // Clicks on the trace go to the widget beneath, as if the view were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

WaveformView::WaveformView(QList<double> peaks, QColor color, std::optional<double> progress,
                           QWidget* parent)
    : WaveformView(parent) {
  _peaks = std::move(peaks);
  _color = std::move(color);
  _progress = progress;
}

void WaveformView::setPeaks(QList<double> peaks) {
  _peaks = std::move(peaks);
  update();
}

void WaveformView::setColor(QColor color) {
  _color = std::move(color);
  update();
}

void WaveformView::setProgress(std::optional<double> progress) {
  _progress = progress;
  update();
}

void WaveformView::paintEvent(QPaintEvent*) {
  const QList<WaveformLine> lines = waveformLines(_peaks, width(), height(), _progress);
  if (lines.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor faded = _color;
  // The factor multiplies the colour's own alpha, so a colour at 0.5 fades to 0.175.
  faded.setAlphaF(_color.alphaF() * 0.35);
  for (const WaveformLine& line : lines) {
    QPen pen(line.faded ? faded : _color, line.width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(line.x, line.top), QPointF(line.x, line.bottom));
  }
}
