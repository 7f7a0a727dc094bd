/*
 * Keeps a picture as an unchanged base plus a list of edit steps, and makes the visible result by
 * replaying those steps. Applying, undoing and redoing only touch the list; the getters replay it
 * for one piece of state, and rendering replays all of it. During a replay strokes, turns and
 * crops change the canvas at once, while layers, tune, filter and blur are only recorded and take
 * effect after the last step. Colour changes are folded into one matrix and run in integers over
 * premultiplied rows, with sharpening woven into the tune pass. Exporting picks a scale, renders
 * at it and encodes the result.
 */
#include "widgets/image_editor/image_document.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/common/icons.h"

namespace image_editor {

namespace {

// A colour matrix: rows r, g, b; columns r, g, b, offset (0…255 scale).
using ColourMatrix = std::array<std::array<double, 4>, 3>;

ColourMatrix identityMatrix() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

// `after` applied to the result of `before`.
ColourMatrix chain(const ColourMatrix& before, const ColourMatrix& after) {
  // Works as if both matrices had a last row of 0 0 0 1: the offset of `before` passes through the
  // factors of `after`, which then adds its own. Adding 10 and then doubling gives an offset of
  // 20; doubling and then adding 10 gives 10.
  ColourMatrix out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += after[r][k] * before[k][c];
      out[r][c] = v + (c == 3 ? after[r][3] : 0.0);
    }
  }
  return out;
}

// Stretches the distance from `centre`, which itself stays where it is: a factor of 1.5 around 128
// needs an offset of -64, and 128 × 1.5 - 64 is 128 again.
ColourMatrix scaleAround(double factor, double centre) {
  ColourMatrix m = identityMatrix();
  for (int r = 0; r < 3; ++r) {
    m[r][r] = factor;
    m[r][3] = centre * (1 - factor);
  }
  return m;
}

ColourMatrix offset(double r, double g, double b) {
  ColourMatrix m = identityMatrix();
  m[0][3] = r;
  m[1][3] = g;
  m[2][3] = b;
  return m;
}

// Blends each colour with the pixel's weighted grey: 0 gives pure grey, 1 leaves the pixel alone,
// more pushes it away from grey. The three weights add up to 1, so each row does too and grey
// pixels keep their value.
ColourMatrix saturationMatrix(double s) {
  constexpr double lr = 0.2126, lg = 0.7152, lb = 0.0722;
  return {{{lr + (1 - lr) * s, lg - lg * s, lb - lb * s, 0},
           {lr - lr * s, lg + (1 - lg) * s, lb - lb * s, 0},
           {lr - lr * s, lg - lg * s, lb + (1 - lb) * s, 0}}};
}

// At 0 degrees this is the identity. The sine and cosine terms cancel out along each row, so a row
// adds up to 1 at every angle and greys do not take on a tint.
ColourMatrix hueMatrix(double degrees) {
  const double a = qDegreesToRadians(degrees);
  const double c = std::cos(a), s = std::sin(a);
  constexpr double lr = 0.213, lg = 0.715, lb = 0.072;
  return {{{lr + c * (1 - lr) - s * lr, lg - c * lg - s * lg, lb - c * lb + s * (1 - lb), 0},
           {lr - c * lr + s * 0.143, lg + c * (1 - lg) + s * 0.140, lb - c * lb - s * 0.283, 0},
           {lr - c * lr - s * (1 - lr), lg - c * lg + s * lg, lb + c * (1 - lb) + s * lb, 0}}};
}

// A straight blend between the identity and full sepia. The first sepia row adds up to 1.351, so
// bright pixels can pass 255; the clamp in the pixel loops takes care of that.
ColourMatrix sepiaMatrix(double amount) {
  const ColourMatrix sepia{
      {{0.393, 0.769, 0.189, 0}, {0.349, 0.686, 0.168, 0}, {0.272, 0.534, 0.131, 0}}};
  ColourMatrix out{};
  const ColourMatrix id = identityMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = id[r][c] * (1 - amount) + sepia[r][c] * amount;
  return out;
}

// Both accepted formats hold one 32-bit QRgb per pixel, which the row functions rely on when they
// cast scan lines.
void toEditableFormat(QImage& image) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied &&
      image.format() != QImage::Format_RGB32)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The per-pixel loops are written so that the compiler turns them into vector code (plain
// arithmetic, no tables, no branches), and are built twice, for processors with and without
// AVX2, the one that fits chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORVIK_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ORVIK_PIXEL_LOOP
#endif

// `v / 2^bits` rounded toward zero as `/` rounds, without a branch for a negative `v`.
template <int bits>
inline int dividedByPowerOfTwo(int v) {
  // A plain shift rounds toward minus infinity, so negative values first get 2^bits - 1 added; v
  // >> 31 is all ones just for them. With 2 bits, -5 becomes (-5 + 3) >> 2 = -1, as -5 / 4 does,
  // where -5 >> 2 would give -2.
  return (v + ((v >> 31) & ((1 << bits) - 1))) >> bits;
}

// A colour matrix in integers, 12 bits of fraction.
struct PixelMatrix {
  // A factor of 1 becomes 4096. A full channel times that is about a million, so an int has room
  // for factors adding up to some 2000 before a sum overflows.
  explicit PixelMatrix(const ColourMatrix& m) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) k[r][c] = static_cast<int>(std::lround(m[r][c] * 4096.0));
      offset[r] = static_cast<int>(std::lround(m[r][3] * 4096.0));
    }
  }
  std::array<std::array<int, 3>, 3> k{};
  std::array<int, 3> offset{};
};

// A row whose pixels are all opaque, where the offsets need no scaling by alpha.
ORVIK_PIXEL_LOOP bool opaqueRow(const QRgb* line, int width) {
  // The alpha bits survive the AND only if each pixel has all of them set. The loop does not stop
  // early at a translucent pixel, because an exit inside it would keep it from being vectorised.
  QRgb all = 0xff000000u;
  for (int x = 0; x < width; ++x) all &= line[x];
  return (all & 0xff000000u) == 0xff000000u;
}

ORVIK_PIXEL_LOOP void matrixOpaqueRow(QRgb* line, int width, const PixelMatrix& m) {
  // The factors are copied to locals because a write through `line` could, by the language's
  // aliasing rules, change the ints in `m`, and they would have to be loaded again for each pixel.
  const int k00 = m.k[0][0], k01 = m.k[0][1], k02 = m.k[0][2], o0 = m.offset[0];
  const int k10 = m.k[1][0], k11 = m.k[1][1], k12 = m.k[1][2], o1 = m.offset[1];
  const int k20 = m.k[2][0], k21 = m.k[2][1], k22 = m.k[2][2], o2 = m.offset[2];
  for (int x = 0; x < width; ++x) {
    const QRgb p = line[x];
    const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
    const int nr = std::clamp(dividedByPowerOfTwo<12>(k00 * r + k01 * g + k02 * b + o0), 0, 255);
    const int ng = std::clamp(dividedByPowerOfTwo<12>(k10 * r + k11 * g + k12 * b + o1), 0, 255);
    const int nb = std::clamp(dividedByPowerOfTwo<12>(k20 * r + k21 * g + k22 * b + o2), 0, 255);
    line[x] = 0xff000000u | QRgb(nr) << 16 | QRgb(ng) << 8 | QRgb(nb);
  }
}

// Offsets scale with alpha: the pixels are premultiplied.
void matrixRow(QRgb* line, int width, const PixelMatrix& m) {
  // Both paths give the same result for opaque pixels: with an alpha of 255 the offset term below
  // is the plain offset, and both divisions round toward zero.
  if (opaqueRow(line, width)) {
    matrixOpaqueRow(line, width, m);
    return;
  }
  for (int x = 0; x < width; ++x) {
    const QRgb p = line[x];
    const int r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
    const auto channel = [&](int row) {
      // An offset of 80 on a pixel with alpha 128 adds 80 × 128 / 255, about 40. The result is
      // limited to the alpha, not to 255, since a premultiplied colour above its alpha is not a
      // valid pixel.
      const int v =
          (m.k[row][0] * r + m.k[row][1] * g + m.k[row][2] * b + m.offset[row] * a / 255) / 4096;
      return std::clamp(v, 0, a);
    };
    line[x] = qRgba(channel(0), channel(1), channel(2), a);
  }
}

void applyMatrix(QImage& image, const ColourMatrix& m) {
  toEditableFormat(image);
  const PixelMatrix matrix(m);
  for (int y = 0; y < image.height(); ++y)
    matrixRow(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), matrix);
}

// A tune or filter step as one colour matrix, applied in one pass.
ColourMatrix tuneMatrix(const TuneValues& v) {
  // Sliders outside -1…1 are cut to that range. Between the chained steps nothing is clamped, only
  // the final pixel is, so a colour that exposure pushes past 255 can still be brought back by a
  // later step. Sharpness is left out here, as it needs neighbouring pixels; applyTune passes it
  // on separately.
  auto at = [&](TuneSlider s) { return std::clamp(v[static_cast<int>(s)], -1.0, 1.0); };
  ColourMatrix m = identityMatrix();
  // The slider counts in powers of two: 1 doubles the light, -1 halves it, 0 gives a factor of 1.
  m = chain(m, scaleAround(std::pow(2.0, at(TuneSlider::exposure)), 0));
  m = chain(m, offset(at(TuneSlider::brightness) * 80, at(TuneSlider::brightness) * 80,
                      at(TuneSlider::brightness) * 80));
  // At -1 the factor is 0 and every colour ends at 128; at 1 distances from 128 double.
  m = chain(m, scaleAround(1 + at(TuneSlider::contrast), 128));
  m = chain(m, saturationMatrix(1 + at(TuneSlider::saturation)));
  m = chain(m, hueMatrix(at(TuneSlider::hue) * 180));
  const double warm = at(TuneSlider::temperature) * 40;
  m = chain(m, offset(warm, 0, -warm));
  // Negative fade counts as none. Full fade scales by 0.65 around 160, which lifts black to 56 and
  // lowers white to about 222.
  const double fade = std::max(0.0, at(TuneSlider::fade)) * 0.35;
  m = chain(m, scaleAround(1 - fade, 160));
  m = chain(m, scaleAround(1 + at(TuneSlider::luminance) * 0.5, 0));
  return m;
}

// The sums of each pixel with its left and right neighbours (the edges repeated), one array per
// colour.
ORVIK_PIXEL_LOOP void sumAcross(const QRgb* row, int width, int* red, int* green, int* blue) {
  const auto at = [&](int x, int shift) { return int((row[x] >> shift) & 0xff); };
  for (int shift = 16, c = 0; c < 3; ++c, shift -= 8) {
    int* out = c == 0 ? red : c == 1 ? green : blue;
    // The first and last pixels count twice in place of the missing neighbour: 10, 20, 30 gives
    // 40, 60, 80. The std::min keeps a row of one pixel from being read past its end.
    out[0] = 2 * at(0, shift) + at(std::min(1, width - 1), shift);
    for (int x = 1; x < width - 1; ++x) out[x] = at(x - 1, shift) + at(x, shift) + at(x + 1, shift);
    if (width > 1) out[width - 1] = at(width - 2, shift) + 2 * at(width - 1, shift);
  }
}

// The sums across of the rows above, at and below a row, per colour.
struct RowSums {
  // Indexed by colour: red, green, blue. The pointers lead into the buffer of tuneAndSharpen and
  // hold good only until its rows rotate.
  const int* up[3];
  const int* mid[3];
  const int* down[3];
};

// Moves each colour away from its 3 × 3 neighbourhood's mean by `weight` / 1024 of the difference.
ORVIK_PIXEL_LOOP void sharpenRow(QRgb* line, int width, const RowSums& sums, int weight) {
  const int *ur = sums.up[0], *ug = sums.up[1], *ub = sums.up[2];
  const int *mr = sums.mid[0], *mg = sums.mid[1], *mb = sums.mid[2];
  const int *dr = sums.down[0], *dg = sums.down[1], *db = sums.down[2];
  // The mean of nine (at most 9 × 255) as a multiplication: exact over that range.
  const auto ninth = [](int s) { return (s * 7282) >> 16; };
  for (int x = 0; x < width; ++x) {
    const QRgb p = line[x];
    const int a = int(p >> 24);
    const auto lift = [&](int v, int s) {
      // For a value of 200 in a neighbourhood with a mean of 180, a weight of 512 adds 20 × 512 /
      // 1024 = 10 and gives 210. A weight of -1024 replaces the value by the mean. The alpha is
      // the upper limit because the pixels are premultiplied.
      return std::clamp(v + dividedByPowerOfTwo<10>((v - ninth(s)) * weight), 0, a);
    };
    const int r = lift(int((p >> 16) & 0xff), ur[x] + mr[x] + dr[x]);
    const int g = lift(int((p >> 8) & 0xff), ug[x] + mg[x] + dg[x]);
    const int b = lift(int(p & 0xff), ub[x] + mb[x] + db[x]);
    line[x] = (p & 0xff000000u) | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
  }
}

// The colour matrix and then an unsharp mask against a 3 × 3 box blur (a negative amount
// softens), in one pass down the picture: each row is tuned just before the rows around it need
// it, and its sums across are kept for the three rows that use them, so the picture is neither
// copied nor read again.
void tuneAndSharpen(QImage& image, const PixelMatrix& matrix, double amount) {
  toEditableFormat(image);
  const int w = image.width(), h = image.height();
  const auto line = [&](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); };
  // Without sharpening, or in a picture too small for a full 3 × 3 neighbourhood, only the matrix
  // runs.
  if (amount == 0 || w < 3 || h < 3) {
    for (int y = 0; y < h; ++y) matrixRow(line(y), w, matrix);
    return;
  }
  const int weight = static_cast<int>(std::lround(amount * 1024));
  // Three rows of sums (above, at, below), three colours each.
  std::vector<int> buffer(static_cast<size_t>(w) * 9);
  int* rows[3];
  // The buffer is three blocks of 3 × w sums; in each block red comes first, then green, then
  // blue. rows[0] is the row above, rows[1] the current one and rows[2] the one below.
  for (int i = 0; i < 3; ++i) rows[i] = buffer.data() + static_cast<size_t>(3 * i) * w;
  const auto sumRow = [&](int y, int* out) { sumAcross(line(y), w, out, out + w, out + 2 * w); };
  const auto colour = [&](const int* row, int c) { return row + static_cast<size_t>(c) * w; };
  matrixRow(line(0), w, matrix);
  sumRow(0, rows[1]);
  // Nothing lies above the first row, so it stands in for its own upper neighbour, as the last row
  // does for its lower one further down.
  std::copy_n(rows[1], 3 * w, rows[0]);
  for (int y = 0; y < h; ++y) {
    if (y + 1 < h) {
      // The next row must be tuned and summed before the current one is sharpened, and the current
      // row's own sums date from the previous round. That way sharpening mixes only tuned, not yet
      // sharpened values, even though it overwrites the picture in place.
      matrixRow(line(y + 1), w, matrix);
      sumRow(y + 1, rows[2]);
    } else {
      std::copy_n(rows[1], 3 * w, rows[2]);
    }
    RowSums sums{};
    for (int c = 0; c < 3; ++c) {
      sums.up[c] = colour(rows[0], c);
      sums.mid[c] = colour(rows[1], c);
      sums.down[c] = colour(rows[2], c);
    }
    sharpenRow(line(y), w, sums, weight);
    // Only pointers move: the current row becomes the one above, the one below becomes current,
    // and the old upper block is free for the sums of the next row.
    std::rotate(std::begin(rows), std::begin(rows) + 1, std::end(rows));
  }
}

// The look of each named preset: small shifts of saturation, contrast, brightness, warmth, fade,
// sepia and grey, chosen to tell the presets apart.
struct FilterLook {
  // Zero leaves a property unchanged. The values are scaled by filterMatrix; `grey` overrides the
  // saturation.
  const char* name;
  double saturation, contrast, brightness, warmth, fade, sepia;
  bool grey;
};

// The order matters: a stored filter index is the position here plus one, and filterNames lists
// the names in the same order. Moving or inserting a row changes the look of steps that hold a
// later index.
constexpr FilterLook kFilterLooks[] = {
    {"AddictiveBlue", 0.1, 0.1, 0, -0.6, 0, 0, false},
    {"AddictiveRed", 0.1, 0.1, 0, 0.7, 0, 0, false},
    {"Aden", -0.2, -0.1, 0.1, 0.2, 0.3, 0, false},
    {"Amaro", 0.3, 0.1, 0.1, 0.1, 0, 0, false},
    {"Ashby", -0.1, 0.1, 0.05, 0.3, 0.1, 0.2, false},
    {"Brannan", -0.1, 0.3, 0, 0.2, 0, 0.3, false},
    {"Brooklyn", 0.1, -0.1, 0.1, 0.1, 0.2, 0, false},
    {"Charmes", 0.2, 0.1, 0, 0.3, 0, 0.1, false},
    {"Clarendon", 0.3, 0.25, 0, -0.2, 0, 0, false},
    {"Crema", -0.2, -0.1, 0.05, 0.15, 0.25, 0.1, false},
    {"Dogpatch", -0.3, 0.3, 0.05, 0, 0, 0, false},
    {"Earlybird", -0.2, 0, 0.05, 0.4, 0.2, 0.25, false},
    {"1977", 0.3, 0.1, 0.1, 0.4, 0.1, 0, false},
    {"Gingham", -0.3, -0.15, 0.1, 0.05, 0.3, 0, false},
    {"Ginza", 0.2, 0.05, 0.1, 0.2, 0.1, 0, false},
    {"Hefe", 0.4, 0.2, 0, 0.3, 0, 0, false},
    {"Helena", 0.2, 0.1, 0.05, -0.1, 0.1, 0, false},
    {"Hudson", 0.1, 0.2, 0.05, -0.4, 0, 0, false},
    {"Inkwell", 0, 0.15, 0, 0, 0, 0, true},
    {"Juno", 0.35, 0.15, 0, 0.2, 0, 0, false},
    {"Kelvin", 0.4, 0.2, 0.05, 0.8, 0, 0, false},
    {"Lark", 0.2, -0.1, 0.15, -0.2, 0, 0, false},
    {"Lo-Fi", 0.5, 0.4, 0, 0, 0, 0, false},
    {"Ludwig", -0.1, 0.05, 0.05, 0.1, 0.05, 0, false},
    {"Maven", -0.2, 0.1, 0, 0.3, 0, 0.2, false},
    {"Mayfair", 0.1, 0.1, 0.1, 0.25, 0.05, 0, false},
    {"Moon", 0, 0.2, 0.1, 0, 0.1, 0, true},
    {"Nashville", 0.2, 0.2, 0.05, 0.45, 0.1, 0.2, false},
    {"Perpetua", 0.1, 0, 0.05, -0.3, 0.1, 0, false},
    {"Reyes", -0.3, -0.2, 0.15, 0.2, 0.3, 0.2, false},
    {"Rise", 0.1, -0.1, 0.1, 0.35, 0.15, 0.1, false},
    {"Sierra", -0.1, -0.1, 0.05, 0.2, 0.2, 0.1, false},
    {"Skyline", 0.2, 0.1, 0.05, -0.15, 0, 0, false},
    {"Slumber", -0.3, -0.1, 0.05, 0.25, 0.2, 0.3, false},
    {"Stinson", -0.2, -0.1, 0.15, 0.1, 0.2, 0, false},
    {"Sutro", -0.3, 0.2, -0.1, 0.3, 0, 0.4, false},
    {"Toaster", 0.2, 0.3, 0, 0.7, 0, 0.2, false},
    {"Valencia", 0.05, 0.05, 0.05, 0.3, 0.1, 0.15, false},
    {"Vesper", 0, 0.1, 0.05, 0.2, 0.1, 0.3, false},
    {"Walden", 0.3, -0.1, 0.1, 0.3, 0.1, 0, false},
    {"Willow", -0.6, 0.1, 0.05, 0, 0.1, 0, false},
    {"X-Pro II", 0.3, 0.35, 0, 0.3, 0, 0.15, false},
};

// Index 0 means no filter, 1 is the first row of the table. An index outside the table gives the
// identity rather than a read past its end.
ColourMatrix filterMatrix(int index) {
  if (index <= 0 || index > static_cast<int>(std::size(kFilterLooks))) return identityMatrix();
  const FilterLook& look = kFilterLooks[index - 1];
  ColourMatrix m = saturationMatrix(look.grey ? 0.0 : 1 + look.saturation);
  if (look.sepia > 0) m = chain(m, sepiaMatrix(look.sepia));
  m = chain(m, scaleAround(1 + look.contrast, 128));
  // Warmth shifts red and blue in opposite directions: AddictiveBlue with -0.6 takes 18 from red
  // and adds 18 to blue.
  m = chain(m, offset(look.brightness * 80 + look.warmth * 30, look.brightness * 80,
                      look.brightness * 80 - look.warmth * 30));
  if (look.fade > 0) m = chain(m, scaleAround(1 - look.fade * 0.35, 160));
  return m;
}

// One horizontal then one vertical running-sum pass of a box `radius` wide.
void boxBlurPass(QImage& image, int radius) {
  const int w = image.width(), h = image.height();
  if (radius < 1 || w == 0 || h == 0) return;
  std::vector<int> sums(static_cast<size_t>(std::max(w, h)) * 4);
  auto run = [&](int count, int length, auto pixelAt) {
    for (int i = 0; i < count; ++i) {
      // The line is copied first because results are written in place, while the window still has
      // to subtract the old values of pixels already overwritten.
      std::vector<QRgb> row(static_cast<size_t>(length));
      for (int j = 0; j < length; ++j) row[j] = *pixelAt(i, j);
      int acc[4] = {0, 0, 0, 0};
      auto add = [&](QRgb p, int sign) {
        acc[0] += sign * qRed(p);
        acc[1] += sign * qGreen(p);
        acc[2] += sign * qBlue(p);
        acc[3] += sign * qAlpha(p);
      };
      // Fills the window for the first pixel, 2 × radius + 1 pixels wide, with the edge pixel
      // repeated beyond the end. For a radius of 1 that is the first pixel twice and the second
      // once.
      for (int j = -radius; j <= radius; ++j) add(row[std::clamp(j, 0, length - 1)], 1);
      const int span = 2 * radius + 1;
      for (int j = 0; j < length; ++j) {
        *pixelAt(i, j) = qRgba(acc[0] / span, acc[1] / span, acc[2] / span, acc[3] / span);
        // Moves the window one pixel on: the leftmost value goes out and the next on the right
        // comes in. The work per pixel therefore does not grow with the radius.
        add(row[std::clamp(j - radius, 0, length - 1)], -1);
        add(row[std::clamp(j + radius + 1, 0, length - 1)], 1);
      }
    }
  };
  // The second run reads what the first one wrote, so the two one-dimensional averages combine
  // into a square box.
  run(h, w, [&](int y, int x) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
  run(w, h, [&](int x, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
}

QImage premultiplied(QImage image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The working pair while replaying: the picture and the strokes above it.
struct Canvas {
  // `photo` and `paint` must keep the same size, since positions are worked out from the photo and
  // used on both; each Transform is therefore applied to the two of them.
  QImage photo;
  QImage paint;
  double scale = 1.0;
  // Sorted by id, which apply hands out in rising order, so layers are drawn in the order they
  // were added and a changed layer keeps its place.
  QMap<int, Layer> layers;
  TuneValues tune{};
  int filter = 0;
  double blur = 0.0;

  // Fractions refer to the canvas as it is at that moment: after a crop to the left half, x = 0.5
  // lies in the middle of what is left.
  QPointF at(const QPointF& fraction) const {
    return {fraction.x() * photo.width(), fraction.y() * photo.height()};
  }
};

// The first and last points are opposite corners, in any direction. The rectangle grows outward to
// whole pixels, so a partly covered pixel is included, and is then cut to the picture.
QRect regionOf(const Canvas& canvas, const Stroke& stroke) {
  if (stroke.points.isEmpty()) return {};
  return QRectF(canvas.at(stroke.points.first()), canvas.at(stroke.points.last()))
      .normalized()
      .toAlignedRect()
      .intersected(canvas.photo.rect());
}

void censor(QImage& image, const QRect& region, bool pixelate, double scale) {
  if (region.isEmpty()) return;
  QImage part = image.copy(region);
  if (pixelate) {
    // Blocks shrink with the render scale, so a preview shows the same pattern as the full
    // picture: a region 240 wide has 10 blocks of 24, and at half scale its 120 pixels have 10
    // blocks of 12.
    const int block = std::max(2, static_cast<int>(std::lround(24 * scale)));
    const QImage small =
        part.scaled(std::max(1, part.width() / block), std::max(1, part.height() / block),
                    Qt::IgnoreAspectRatio, Qt::FastTransformation);
    part = small.scaled(part.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  } else {
    blurImage(part, std::max(2.0, 20 * scale));
  }
  QPainter painter(&image);
  // Source mode replaces the pixels along with their alpha. Painting over them would leave the
  // original strokes visible wherever the censored copy is translucent.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(region.topLeft(), part);
}

// Corners lie at multiples of 60 degrees, starting at the right. The shape fills the width of the
// box, but only sin 60°, about 0.87, of its height.
QPolygonF hexagonIn(const QRectF& box) {
  QPolygonF hexagon;
  for (int i = 0; i < 6; ++i) {
    const double a = qDegreesToRadians(60.0 * i);
    hexagon << QPointF(box.center().x() + box.width() / 2 * std::cos(a),
                       box.center().y() + box.height() / 2 * std::sin(a));
  }
  return hexagon;
}

void drawStroke(Canvas& canvas, const Stroke& stroke) {
  if (stroke.points.isEmpty()) return;
  if (stroke.mode == PaintMode::pixelate || stroke.mode == PaintMode::blur) {
    const QRect region = regionOf(canvas, stroke);
    const bool pixelate = stroke.mode == PaintMode::pixelate;
    // Both images are changed, so the photo and earlier strokes are covered, while later strokes
    // stay sharp. Layers do too, as they are drawn after the replay.
    censor(canvas.photo, region, pixelate, canvas.scale);
    censor(canvas.paint, region, pixelate, canvas.scale);
    return;
  }
  if (stroke.mode == PaintMode::moveAndZoom) return;
  QPainter painter(&canvas.paint);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor colour = stroke.color;
  // Opacity multiplies the colour's own alpha: 0.5 on a half-transparent colour leaves a quarter.
  colour.setAlphaF(std::clamp(stroke.opacity, 0.0, 1.0) * colour.alphaF());
  QPen pen(colour, std::max(1.0, stroke.width * canvas.scale), Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  if (stroke.mode == PaintMode::dashLine) pen.setStyle(Qt::DashLine);
  if (stroke.mode == PaintMode::dashDotLine) pen.setStyle(Qt::DashDotLine);
  // Clears pixels of the paint image only, so the photo shows again where strokes were erased.
  if (stroke.mode == PaintMode::eraser) {
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    pen.setColor(Qt::black);
  }
  painter.setPen(pen);
  painter.setBrush(stroke.fill ? QBrush(colour) : Qt::NoBrush);
  QPolygonF points;
  for (const QPointF& p : stroke.points) points << canvas.at(p);
  const QPointF first = points.first(), last = points.last();
  const QRectF box = QRectF(first, last).normalized();
  switch (stroke.mode) {
    case PaintMode::freeStyle:
    case PaintMode::eraser:
      // A polyline needs two points; a single click becomes a dot as wide as the pen.
      if (points.size() == 1)
        painter.drawPoint(first);
      else
        painter.drawPolyline(points);
      break;
    case PaintMode::line:
    case PaintMode::dashLine:
    case PaintMode::dashDotLine:
      painter.drawLine(first, last);
      break;
    case PaintMode::arrow: {
      painter.drawLine(first, last);
      const double angle = std::atan2(last.y() - first.y(), last.x() - first.x());
      const double head = std::max(12.0 * canvas.scale, pen.widthF() * 3);
      // Each arm goes back from the tip at 30 degrees to the shaft. For an arrow pointing right
      // with a head of 12, the arms end about 10.4 to the left of the tip and 6 below or above it.
      const QPointF left =
          last - QPointF(std::cos(angle - M_PI / 6), std::sin(angle - M_PI / 6)) * head;
      const QPointF right =
          last - QPointF(std::cos(angle + M_PI / 6), std::sin(angle + M_PI / 6)) * head;
      painter.drawLine(last, left);
      painter.drawLine(last, right);
      break;
    }
    case PaintMode::rectangle:
      painter.drawRect(box);
      break;
    case PaintMode::circle:
      painter.drawEllipse(box);
      break;
    case PaintMode::hexagon:
      painter.drawPolygon(hexagonIn(box));
      break;
    case PaintMode::polygon:
      painter.drawPolygon(points);
      break;
    default:
      break;
  }
}

// The pixels a crop keeps of a picture of `size` (already turned), none for the whole picture.
// Each edge is rounded on its own: the kept size is then the same at every scale the picture is
// rendered at, and a crop up to the right or bottom edge never loses its last column or row.
std::optional<QRect> cropPixels(const Transform& t, QSize size) {
  const QRectF fraction = t.crop.intersected(QRectF(0, 0, 1, 1));
  // An empty crop, or one wholly outside the picture, counts as no crop.
  if (fraction.isEmpty() || fraction == QRectF(0, 0, 1, 1)) return std::nullopt;
  const auto edge = [](double at, int length) {
    return std::clamp(static_cast<int>(std::lround(at * length)), 0, length);
  };
  int left = edge(fraction.left(), size.width());
  int top = edge(fraction.top(), size.height());
  int right = edge(fraction.right(), size.width());
  int bottom = edge(fraction.bottom(), size.height());
  // At least one pixel, inside the picture.
  if (right <= left) {
    // A crop from 0.999 to 1 of a width of 100 rounds to 100 on both sides; left moves back to 99
    // and one column remains.
    left = std::min(left, size.width() - 1);
    right = left + 1;
  }
  if (bottom <= top) {
    top = std::min(top, size.height() - 1);
    bottom = top + 1;
  }
  return QRect(left, top, right - left, bottom - top);
}

QImage transformed(const QImage& image, const Transform& t) {
  QImage out = image;
  // The remainder of a negative number is negative in C++, so 4 is added: -1, one turn to the
  // right, becomes 3 turns to the left.
  const int turns = ((t.quarterTurnsLeft % 4) + 4) % 4;
  if (turns) out = out.transformed(QTransform().rotate(-90.0 * turns));
  if (t.flip) out = out.mirrored(true, false);
  // The crop comes last, so its fractions refer to the turned and mirrored picture.
  if (const std::optional<QRect> pixels = cropPixels(t, out.size())) out = out.copy(*pixels);
  return out;
}

QSize transformedSize(QSize size, const Transform& t) {
  // Must agree with transformed, which is why both use cropPixels. Only an odd number of quarter
  // turns swaps the sides, and a flip does not change the size.
  if (((t.quarterTurnsLeft % 4) + 4) % 2) size.transpose();
  if (const std::optional<QRect> pixels = cropPixels(t, size)) return pixels->size();
  return size;
}

void drawLayer(QPainter& painter, const Canvas& canvas, const Layer& layer) {
  const double s = canvas.scale * layer.scale;
  painter.save();
  // With the origin at the layer's centre, rotation turns the layer about its own middle, and the
  // boxes below are laid out symmetrically around 0.
  painter.translate(canvas.at(layer.center));
  painter.rotate(layer.rotation);
  switch (layer.kind) {
    case LayerKind::text:
    case LayerKind::emoji: {
      QFont font = painter.font();
      if (layer.kind == LayerKind::emoji) font.setFamily(QStringLiteral("Noto Color Emoji"));
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(layer.fontSize * s))));
      painter.setFont(font);
      const QFontMetricsF metrics(font);
      QRectF box;
      const QStringList lines = layer.text.split(QLatin1Char('\n'));
      double width = 0;
      for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
      box = QRectF(-width / 2, -metrics.height() * lines.size() / 2, width,
                   metrics.height() * lines.size());
      if (layer.background.alpha() > 0) {
        const double pad = metrics.height() * 0.2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer.background);
        painter.drawRoundedRect(box.adjusted(-pad, -pad, pad, pad), pad, pad);
      }
      painter.setPen(layer.color);
      painter.drawText(box, static_cast<int>(layer.align | Qt::AlignVCenter), layer.text);
      break;
    }
    case LayerKind::sticker: {
      // A sticker without a width of its own takes its size from fontSize.
      const double side = (layer.width > 0 ? layer.width : layer.fontSize) * s;
      paintMaterialIcon(painter, layer.text, QRectF(-side / 2, -side / 2, side, side), layer.color);
      break;
    }
    case LayerKind::image: {
      const double side = layer.width * s;
      const QRectF box(-side / 2, -side / 2, side, side);
      if (!layer.picture.isNull() && side >= 1) {
        const QImage cover = layer.picture.scaled(
            box.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Cuts the middle out of a picture scaled to cover the square: 400 × 200 for a side of 100
        // becomes 200 × 100, and the cut starts at x = 50.
        const QRectF source((cover.width() - side) / 2, (cover.height() - side) / 2, side, side);
        QPainterPath rounded;
        rounded.addRoundedRect(box, layer.cornerRadius * s, layer.cornerRadius * s);
        painter.setClipPath(rounded);
        painter.drawImage(box, cover, source);
      }
      break;
    }
  }
  painter.restore();
}

}  // namespace

// A picture scaled to the last two sizes asked for: while a tool previews at the screen's size, a
// worker renders a zoomed picture at another. Scaling runs outside the lock, so that a thread
// asking for a kept size never waits for another one's scaling.
class ScaledPictures {
 public:
  QImage scaled(const QImage& picture, QSize size) {
    {
      const QMutexLocker lock(&_mutex);
      // The size alone is the key, so one object must serve one picture only; render passes it the
      // base each time.
      for (const QImage& kept : _kept)
        if (kept.size() == size) return kept;
    }
    QImage made = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QMutexLocker lock(&_mutex);
    // The newest result takes the first slot, the one there moves to the second and the older one
    // is dropped. Two threads missing the same size at once both scale it, which costs time but
    // gives the same picture.
    _kept[1] = std::exchange(_kept[0], made);
    return made;
  }

 private:
  QMutex _mutex;
  std::array<QImage, 2> _kept;
};

const QStringList& filterNames() {
  static const QStringList names = [] {
    QStringList all;
    for (const FilterLook& look : kFilterLooks) all << QString::fromUtf8(look.name);
    return all;
  }();
  return names;
}

void applyTune(QImage& image, const TuneValues& values) {
  // With every slider at zero the image keeps even its format.
  if (std::all_of(values.begin(), values.end(), [](double v) { return v == 0; })) return;
  const PixelMatrix matrix(tuneMatrix(values));
  tuneAndSharpen(image, matrix,
                 std::clamp(values[static_cast<int>(TuneSlider::sharpness)], -1.0, 1.0));
}

void applyFilter(QImage& image, int index) {
  if (index <= 0) return;
  applyMatrix(image, filterMatrix(index));
}

void blurImage(QImage& image, double radius) {
  // Below half a pixel the blur is skipped; otherwise the rounding further down would still blur
  // with a box radius of 1.
  if (radius < 0.5) return;
  image = premultiplied(image);
  // Three box passes come close to a Gaussian of the same reach.
  const int box = std::max(1, static_cast<int>(std::lround(radius / 2)));
  // A radius of 20 gives boxes with a radius of 10, and three passes reach 30 pixels in each
  // direction.
  for (int i = 0; i < 3; ++i) boxBlurPass(image, box);
}

std::optional<ImageDocument> ImageDocument::open(const QString& path, QString* error) {
  QImageReader reader(path);
  // Applies the orientation stored in the file while reading, so that all fractions refer to the
  // upright picture.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    if (error) *error = reader.errorString();
    return std::nullopt;
  }
  return ImageDocument(premultiplied(std::move(image)), false);
}

ImageDocument::ImageDocument(QImage base, bool blank)
    : _base(std::move(base)), _blank(blank), _scaledBases(std::make_shared<ScaledPictures>()) {}

ImageDocument ImageDocument::blank(QSize size) {
  // Never larger than a picture can be exported: whoever asks, a blank canvas stays a few MB.
  const QSize side = size.expandedTo(QSize(1, 1)).boundedTo(QSize(kMaxExportSide, kMaxExportSide));
  QImage canvas(side, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  return ImageDocument(std::move(canvas), true);
}

int ImageDocument::apply(Operation operation) {
  int id = 0;
  // Only an added layer gets an id, other steps return 0. Undo does not give the number back, so
  // an id is not used twice within the document.
  if (auto* added = std::get_if<AddLayer>(&operation)) added->layer.id = id = _nextLayerId++;
  // A new step after an undo discards the undone ones, which can then no longer be redone.
  _steps.resize(_applied);
  _steps.push_back(std::move(operation));
  if (_steps.size() > static_cast<size_t>(kHistoryLimit)) {
    // Beyond the limit the oldest step can no longer be undone, but it still belongs to the
    // picture; it moves to _settled and is replayed first.
    _settled.push_back(std::move(_steps.front()));
    _steps.erase(_steps.begin());
  }
  _applied = _steps.size();
  return id;
}

void ImageDocument::undo() {
  // The step itself stays in _steps, so that redo can bring it back.
  if (canUndo()) --_applied;
}

void ImageDocument::redo() {
  if (canRedo()) ++_applied;
}

template <class Visit>
void ImageDocument::forEachStep(Visit visit) const {
  // Settled steps are older than those in _steps, so this visits the applied ones in the order
  // they were made, which every replay depends on.
  for (const Operation& op : _settled) visit(op);
  for (size_t i = 0; i < _applied; ++i) visit(_steps[i]);
}

std::vector<Layer> ImageDocument::layers() const {
  QMap<int, Layer> layers;
  forEachStep([&](const Operation& op) {
    if (const auto* add = std::get_if<AddLayer>(&op)) layers.insert(add->layer.id, add->layer);
    if (const auto* change = std::get_if<ChangeLayer>(&op)) {
      // A change to a layer that is not there is ignored, so it cannot bring a removed one back.
      if (layers.contains(change->layer.id)) layers[change->layer.id] = change->layer;
    }
    if (const auto* remove = std::get_if<RemoveLayer>(&op)) layers.remove(remove->id);
  });
  return {layers.cbegin(), layers.cend()};
}

std::vector<Stroke> ImageDocument::strokes() const {
  std::vector<Stroke> strokes;
  forEachStep([&](const Operation& op) {
    // The points are returned as stored, as fractions of the canvas at the time of the stroke;
    // later turns and crops are not worked in.
    if (const auto* add = std::get_if<AddStroke>(&op)) strokes.push_back(add->stroke);
  });
  return strokes;
}

std::optional<Layer> ImageDocument::layer(int id) const {
  for (const Layer& layer : layers()) {
    if (layer.id == id) return layer;
  }
  return std::nullopt;
}

TuneValues ImageDocument::tune() const {
  TuneValues values{};
  forEachStep([&](const Operation& op) {
    // The last step wins and replaces all sliders together, not just those that differ; filter and
    // blur follow the same rule.
    if (const auto* set = std::get_if<SetTune>(&op)) values = set->values;
  });
  return values;
}

int ImageDocument::filter() const {
  int index = 0;
  forEachStep([&](const Operation& op) {
    if (const auto* set = std::get_if<SetFilter>(&op)) index = set->index;
  });
  return index;
}

double ImageDocument::blur() const {
  double radius = 0;
  forEachStep([&](const Operation& op) {
    if (const auto* set = std::get_if<SetBlur>(&op)) radius = set->radius;
  });
  return radius;
}

// Follows the turns and crops at full size on the numbers alone, without touching pixels.
QSize ImageDocument::canvasSize() const {
  QSize size = _base.size();
  forEachStep([&](const Operation& op) {
    if (const auto* t = std::get_if<Transform>(&op)) size = transformedSize(size, *t);
  });
  return size;
}

QImage ImageDocument::render(double scale) const {
  // Rendering never enlarges the base.
  scale = std::clamp(scale, 1e-3, 1.0);
  Canvas canvas;
  canvas.scale = scale;
  if (scale == 1.0) {
    canvas.photo = _base;
  } else {
    const QSize size(std::max(1, static_cast<int>(std::lround(_base.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(_base.height() * scale))));
    canvas.photo = _scaledBases->scaled(_base, size);
  }
  canvas.photo = premultiplied(canvas.photo);
  canvas.paint = QImage(canvas.photo.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.paint.fill(Qt::transparent);
  forEachStep([&](const Operation& op) {
    std::visit(
        [&](const auto& step) {
          using Step = std::decay_t<decltype(step)>;
          if constexpr (std::is_same_v<Step, AddStroke>) {
            // Strokes are painted right away because a later turn or crop has to carry them along
            // with the photo.
            drawStroke(canvas, step.stroke);
          } else if constexpr (std::is_same_v<Step, AddLayer>) {
            // Layers are only noted here and drawn at the end, so their centres are fractions of
            // the final canvas and a crop does not cut into them.
            canvas.layers.insert(step.layer.id, step.layer);
          } else if constexpr (std::is_same_v<Step, ChangeLayer>) {
            if (canvas.layers.contains(step.layer.id)) canvas.layers[step.layer.id] = step.layer;
          } else if constexpr (std::is_same_v<Step, RemoveLayer>) {
            canvas.layers.remove(step.id);
          } else if constexpr (std::is_same_v<Step, Transform>) {
            canvas.photo = transformed(canvas.photo, step);
            canvas.paint = transformed(canvas.paint, step);
          } else if constexpr (std::is_same_v<Step, SetTune>) {
            canvas.tune = step.values;
          } else if constexpr (std::is_same_v<Step, SetFilter>) {
            canvas.filter = step.index;
          } else if constexpr (std::is_same_v<Step, SetBlur>) {
            canvas.blur = step.radius;
          }
        },
        op);
  });
  QImage out = canvas.photo.copy();
  // The stored radius is meant for full size and shrinks with the render scale. Blur, filter and
  // tune work on the photo alone; strokes and layers come on top afterwards and keep their own
  // colours.
  blurImage(out, canvas.blur * scale);
  applyFilter(out, canvas.filter);
  applyTune(out, canvas.tune);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(0, 0, canvas.paint);
  for (const Layer& layer : std::as_const(canvas.layers)) drawLayer(painter, canvas, layer);
  // The painter must finish before the image it paints on is returned.
  painter.end();
  return out;
}

QImage ImageDocument::renderExport() const {
  const QSize full = canvasSize();
  // A blank canvas is limited when it is made, and steps can only turn or crop it, so it already
  // fits.
  if (_blank) return render(1.0);
  // The scale follows the canvas after cropping, not the base, so a small crop of a large photo
  // keeps its full detail. A canvas twice as wide as the limit is rendered at 0.5 or less.
  const double scale = std::min(
      {1.0, double(kMaxExportSide) / full.width(), double(kMaxExportSide) / full.height()});
  QImage out = render(scale);
  // Rounding the base and the crop edges at the reduced scale can end a pixel over the limit.
  if (out.width() > kMaxExportSide || out.height() > kMaxExportSide)
    out = out.scaled(kMaxExportSide, kMaxExportSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return out;
}

QByteArray ImageDocument::exportJpeg() const {
  // JPEG has no alpha channel, so the picture is brought to an opaque format first.
  const QImage picture = renderExport().convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kExportQuality);
  // An empty array tells the caller that encoding failed.
  if (!writer.write(picture)) return {};
  return bytes;
}

qsizetype ImageDocument::historyBytes() const {
  qsizetype bytes = 0;
  auto count = [&](const Operation& op) {
    bytes += sizeof(Operation);
    if (const auto* s = std::get_if<AddStroke>(&op))
      bytes += s->stroke.points.capacity() * sizeof(QPointF);
    if (const auto* a = std::get_if<AddLayer>(&op)) bytes += a->layer.picture.sizeInBytes();
  };
  for (const Operation& op : _settled) count(op);
  // Undone steps count as well, since they stay in memory until the next apply.
  for (const Operation& op : _steps) count(op);
  return bytes;
}

}  // namespace image_editor
