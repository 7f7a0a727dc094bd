#pragma once
// What the opener hands the image editor view: which tools it offers and how, its texts, and how
// it exports.

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/image_editor/image_document.h"

class QScrollArea;
class QWidget;

namespace image_editor {

enum class EditorTool { paint, text, cropRotate, tune, filter, blur, emoji, stickers };

struct AspectRatio {
  QString label;
  // Width over height; none for a free crop, 0 for the picture's own proportions.
  std::optional<double> ratio;
};

// Places a new layer on the picture (its centre where the view chooses).
using AddLayerCallback = std::function<void(Layer)>;
// Builds the sticker panel's content for one opening of the panel.
using StickerPanelBuilder = std::function<QWidget*(AddLayerCallback addLayer, QScrollArea* scroll)>;

struct ImageEditorConfigs {
  // Look: the application's colours at the time the editor opened.
  bool darkTheme = false;
  QColor accent;
  std::vector<EditorTool> tools;
  std::vector<PaintMode> paintModes;
  PaintMode initialPaintMode = PaintMode::freeStyle;
  bool cropRotate = true;
  bool cropFlip = true;
  bool cropRatios = true;
  bool cropReset = true;
  std::vector<AspectRatio> aspectRatios;
  int historyLimit = kHistoryLimit;
  bool stickersEnabled = false;
  double stickerSheetInitial = 0.5;
  double stickerSheetMin = 0.25;
  double stickerSheetMax = 1.0;
  // A size the sticker settings carry for the view: the default width of a sticker layer.
  double stickerLayerSize = 180;
  StickerPanelBuilder stickerPanel;
  // Export: JPEG at this quality; an edited picture at most `maxOutput`; a blank canvas at
  // `blankOutput`.
  int jpegQuality = kExportQuality;
  QSize maxOutput{kMaxExportSide, kMaxExportSide};
  QSize blankOutput;
};

// Every text the view shows.
struct ImageEditorI18n {
  QString localeName;
  // Layer actions.
  QString layerRemove, layerEdit, layerRotateScale;
  // Paint.
  QString paintTool, paintZoom, paintFreestyle, paintArrow, paintLine, paintRectangle, paintCircle,
      paintDashLine, paintDashDotLine, paintHexagon, paintPolygon, paintBlur, paintPixelate,
      paintEraser, paintLineWidth, paintToggleFill, paintChangeOpacity, paintOpacity, paintColor,
      paintStrokeWidth, paintFill;
  QStringList paintCustom;
  // Common buttons.
  QString undo, redo, done, back, more, cancel;
  // Text.
  QString textTool, textHint, textAlign, textSize, textBackground;
  // Crop and rotate.
  QString cropTool, cropRotate, cropFlip, cropRatio, cropReset;
  // Tune: the tool and its sliders in TuneSlider's order.
  QString tuneTool;
  QStringList tuneSliders;
  // Filter.
  QString filterTool, filterNone;
  QStringList filterNames;
  QString blurTool;
  // Emoji: the tool, search, recent and the eight categories.
  QString emojiTool, emojiSearch, emojiRecent;
  QStringList emojiCategories;
  QString stickersTool;
  QString waiting, applying;
  QString closeTitle, closeMessage, closeConfirm, closeCancel;
  QString initializing;
  QString audio, clips;
  QString remove;
};

}  // namespace image_editor
