#include "screens/games/pictures/picture_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Where alpha sits among a premultiplied ARGB pixel's bytes in memory.
constexpr int kAlpha = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// One pixel's four premultiplied channels, added and scaled together (one SIMD register).
typedef float Pixel __attribute__((vector_size(16)));

std::vector<float> gaussianKernel(double sigma, int radius) {
  std::vector<float> kernel(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double w = std::exp(-(double(i) * i) / (2 * sigma * sigma));
    kernel[size_t(i + radius)] = float(w);
    sum += w;
  }
  for (float& w : kernel) w = float(w / sum);
  return kernel;
}

// Blurs each of `lines` lines of `length` pixels of `in` and writes the results transposed into
// `out` (line l, position x lands at x × lines + l), so the second pass reads its columns as rows.
// The kernel is symmetric: the two pixels at the same distance share one product.
void blurLinesTransposed(const std::vector<Pixel>& in, std::vector<Pixel>& out, int length,
                         int lines, const std::vector<float>& kernel, int radius) {
  std::vector<Pixel> padded(size_t(length + 2 * radius));
  const float* half = kernel.data() + radius;  // half[k]: the weight at distance k
  for (int line = 0; line < lines; ++line) {
    const Pixel* row = in.data() + size_t(line) * length;
    for (int x = 0; x < length + 2 * radius; ++x)
      padded[size_t(x)] = row[std::clamp(x - radius, 0, length - 1)];
    for (int x = 0; x < length; ++x) {
      const Pixel* centre = padded.data() + x + radius;
      Pixel sum = half[0] * centre[0];
      for (int k = 1; k <= radius; ++k) sum += half[k] * (centre[-k] + centre[k]);
      out[size_t(x) * lines + line] = sum;
    }
  }
}

}  // namespace

QImage gaussianBlurred(const QImage& source, double sigma) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull() || !(sigma > 0)) return image;
  const int width = image.width(), height = image.height();
  const int radius = std::max(1, int(std::ceil(3 * sigma)));
  const std::vector<float> kernel = gaussianKernel(sigma, radius);

  std::vector<Pixel> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) pixels[size_t(y) * width + x][c] = line[4 * x + c];
  }
  std::vector<Pixel> columns(pixels.size());
  blurLinesTransposed(pixels, columns, width, height, kernel, radius);
  blurLinesTransposed(columns, pixels, height, width, kernel, radius);

  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[size_t(y) * width + x];
      // Premultiplied colour never exceeds its alpha; rounding must not make it so.
      const float alpha = std::clamp(std::round(p[kAlpha]), 0.0f, 255.0f);
      for (int c = 0; c < 4; ++c) {
        const float v = c == kAlpha ? alpha : std::clamp(std::round(p[c]), 0.0f, alpha);
        line[4 * x + c] = uchar(v);
      }
    }
  }
  return image;
}
