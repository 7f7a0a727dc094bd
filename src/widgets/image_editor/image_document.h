#pragma once
// The picture being edited, free of widgets so that tests drive it directly.
//
// A document is its opening picture (a photo turned upright, or a blank white canvas) plus a list
// of operations: strokes, layers placed, moved or removed, a crop/rotate/flip, and the settings of
// tune, filter and blur. The picture is never stored again after an edit; every rendering replays
// the operations over the opening picture, at any scale (the screen's size while editing, full
// size on export), so undo and redo give back exactly the previous export. The last 1000 steps can
// be undone; older ones stay as operations but no longer undo.
//
// Coordinates: stroke points and layer centres are fractions (0…1) of the canvas as it stood when
// the operation was made; widths, sizes and radii are pixels of the picture at full size. Strokes
// and censor regions are painted in order, so a later crop keeps what it covers of them; layers lie
// on top of everything. Tune, filter and blur act on the picture beneath the strokes and layers.
// The eraser removes strokes only, never the picture under them.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "utils/outside_bounds.h"

namespace image_editor {

class ScaledPictures;

// The paint tool's modes in the order the tool offers them.
enum class PaintMode {
  moveAndZoom,
  freeStyle,
  arrow,
  line,
  rectangle,
  circle,
  dashLine,
  dashDotLine,
  hexagon,
  polygon,
  pixelate,
  blur,
  eraser,
};

struct Stroke {
  PaintMode mode = PaintMode::freeStyle;
  // Free-hand and polygon strokes keep every point; the shapes and the censor regions use the
  // first and the last.
  QVector<QPointF> points;
  QColor color = QColor(0xE5, 0x39, 0x35);
  double width = 8.0;
  bool fill = false;
  double opacity = 1.0;
};

enum class LayerKind { text, emoji, sticker, image };

struct Layer {
  int id = 0;  // given by the document when the layer is added
  LayerKind kind = LayerKind::text;
  // The text, the emoji, or the Material icon name of a sticker.
  QString text;
  QColor color = Qt::white;
  // Behind a text; transparent for none.
  QColor background = Qt::transparent;
  Qt::Alignment align = Qt::AlignHCenter;
  // Text and emoji height; a sticker's icon size.
  double fontSize = 64.0;
  // An image layer's picture and the file it came from.
  QImage picture;
  QString exportPath;
  double cornerRadius = 0.0;
  // Width of a sticker or an image layer (an image layer is square, its picture covering it).
  double width = 0.0;
  QPointF center{0.5, 0.5};
  double rotation = 0.0;  // degrees, clockwise
  double scale = 1.0;
};

// The tune tool's sliders, each from -1 to 1 with 0 as no change.
enum class TuneSlider {
  brightness,
  contrast,
  saturation,
  exposure,
  hue,
  temperature,
  sharpness,
  fade,
  luminance,
};
inline constexpr int kTuneSliderCount = 9;
using TuneValues = std::array<double, kTuneSliderCount>;

struct AddStroke {
  Stroke stroke;
};
struct AddLayer {
  Layer layer;
};
// Replaces the layer of the same id (moved, rotated, scaled or edited).
struct ChangeLayer {
  Layer layer;
};
struct RemoveLayer {
  int id = 0;
};
// The crop tool's result: quarter turns to the left, then a mirror, then the crop (fractions of
// the turned picture).
struct Transform {
  int quarterTurnsLeft = 0;
  bool flip = false;
  QRectF crop{0, 0, 1, 1};
};
struct SetTune {
  TuneValues values{};
};
// 0 is no filter; 1… the named presets (filterNames()).
struct SetFilter {
  int index = 0;
};
struct SetBlur {
  double radius = 0.0;
};
using Operation = std::variant<AddStroke, AddLayer, ChangeLayer, RemoveLayer, Transform, SetTune,
                               SetFilter, SetBlur>;

// The named filter presets, in the order offered (without "no filter").
const QStringList& filterNames();

// The largest export of an edited picture, on either side.
inline constexpr int kMaxExportSide = outside_bounds::kPictureSide;
inline constexpr int kExportQuality = 95;
inline constexpr int kHistoryLimit = 1000;

class ImageDocument {
 public:
  // Opens `path` turned upright by its orientation tag; none with `error` set when it cannot be
  // read as a picture.
  static std::optional<ImageDocument> open(const QString& path, QString* error);
  // A white canvas, exported at exactly `size`.
  static ImageDocument blank(QSize size);

  // The opening picture's size at full resolution.
  QSize baseSize() const { return _base.size(); }
  bool isBlankCanvas() const { return _blank; }

  // Adds a step and drops any steps undone before it. A layer added gets its id here; returns it
  // (0 for other operations).
  int apply(Operation operation);
  bool canUndo() const { return _applied > 0; }
  bool canRedo() const { return _applied < _steps.size(); }
  void undo();
  void redo();
  // The steps that can be undone.
  int undoableSteps() const { return static_cast<int>(_applied); }
  // Whether anything has been done since opening (also steps older than the undo history).
  bool isModified() const { return _applied > 0 || !_settled.empty(); }

  std::vector<Layer> layers() const;
  // The strokes and censor regions in the order they were made.
  std::vector<Stroke> strokes() const;
  std::optional<Layer> layer(int id) const;
  TuneValues tune() const;
  int filter() const;
  double blur() const;

  // The size the picture has at full resolution after the crop tool's steps.
  QSize canvasSize() const;
  // The picture with every step, at `scale` of full size.
  QImage render(double scale) const;
  // The picture as exported: an edited picture at most 3000 × 3000 (proportions kept), a blank
  // canvas at its own size.
  QImage renderExport() const;
  // renderExport as JPEG data at quality 95.
  QByteArray exportJpeg() const;

  // Bytes the history holds (the operations without the opening picture), for the benchmark.
  qsizetype historyBytes() const;

 private:
  ImageDocument(QImage base, bool blank);
  template <class Visit>
  void forEachStep(Visit visit) const;

  QImage _base;
  bool _blank = false;
  // Steps older than the undo history, kept as operations.
  std::vector<Operation> _settled;
  std::vector<Operation> _steps;
  size_t _applied = 0;
  int _nextLayerId = 1;
  // The opening picture at the last sizes asked for, shared by the copies of this document (a
  // slider's previews are copies with the pending change) and by the threads rendering them.
  std::shared_ptr<ScaledPictures> _scaledBases;
};

// The adjustments on their own, for the benchmark and the tool previews.
void applyTune(QImage& image, const TuneValues& values);
void applyFilter(QImage& image, int index);
void blurImage(QImage& image, double radius);

}  // namespace image_editor
