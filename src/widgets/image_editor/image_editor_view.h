#pragma once
// The image editor view: shows an ImageDocument at the screen's size and offers its tools (paint,
// text, crop and rotate, tune, filter, blur, emoji, stickers), layer actions, undo and redo.
//
// It opens a picture upright or a blank canvas; a picture that cannot be read shows a clear error
// and offers nothing to finish. Tool previews render at the screen's size; only "Done" renders at
// full size, encodes the picture and hands the bytes over through `completed`. The view's cancel
// asks its owner through `closeRequested`; the owner decides about the close warning.

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "widgets/image_editor/image_document.h"
#include "widgets/image_editor/image_editor_config.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QToolButton;

namespace image_editor {

class EditorCanvas;
class EditorToolPages;

class ImageEditorView : public QWidget {
  Q_OBJECT
 public:
  ImageEditorView(std::optional<QString> imagePath, QSize canvasSize, ImageEditorConfigs configs,
                  ImageEditorI18n i18n, QWidget* parent = nullptr);
  ~ImageEditorView() override;

  // None when the picture could not be opened (openError() says why).
  ImageDocument* document() { return _document ? &*_document : nullptr; }
  const QString& openError() const { return _openError; }
  bool isModified() const { return _document && _document->isModified(); }

  // The add-layer callback handed to the sticker panel: places `layer` at the centre.
  void addLayer(Layer layer);
  void undo();
  void redo();
  // Renders at full size, encodes, and emits `completed`.
  void complete();

  // The tool shown below the picture (none: the main bar).
  std::optional<EditorTool> activeTool() const { return _activeTool; }
  void openTool(EditorTool tool);
  // Applies the open tool's pending change (tune, filter, blur, crop, text) and closes the tool.
  void applyTool();
  void closeTool();
  PaintMode paintMode() const { return _paintMode; }
  void setPaintMode(PaintMode mode);
  // The layer the layer actions act on.
  std::optional<int> selectedLayer() const { return _selected; }
  void selectLayer(std::optional<int> id);
  void removeSelectedLayer();
  // The sticker panel as last opened (null when closed).
  QWidget* stickerPanel() const { return _stickerPanel; }

  // Paint settings used by the next stroke.
  Stroke& strokeStyle() { return _style; }

  // The canvas the picture is shown on, and where on it the picture lies.
  QWidget* canvas() const;
  // The picture the canvas draws now: rendered at the screen's size, or larger when zoomed in and
  // its render has come back from the worker.
  QImage shownPicture() const;
  QRectF pictureOnCanvas() const;
  // Move and zoom's magnification of the shown picture (1: fitted to the canvas). It changes what
  // is shown only, never the document or its export.
  double zoom() const;
  // The crop tool's frame: fractions of the picture as turned and flipped by the tool.
  QRectF cropRect() const { return _pendingCrop; }

 signals:
  void completed(const QByteArray& bytes);
  void closeRequested();
  void documentChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class EditorCanvas;
  void _buildMainBar();
  QWidget* _buildPaintOptions();
  QWidget* _buildTextOptions();
  QWidget* _buildCropOptions();
  QWidget* _buildTuneOptions();
  QWidget* _buildFilterOptions();
  QWidget* _buildBlurOptions();
  QWidget* _buildEmojiOptions();
  void _openStickers();
  void _fillEmoji();
  void _changed();
  void _refreshPreview();
  // Checks the open tool's button in the tool row, or none.
  void _showActiveTool();
  // Draws the buttons' icons again in the current scheme's colour.
  void _tintIcons();
  QToolButton* _button(const QString& icon, const QString& name, QWidget* parent);
  // A tool's back (closes it unchanged) and done (applies its pending change) buttons.
  QToolButton* _backButton(QWidget* page);
  QToolButton* _applyButton(QWidget* page, const QString& name);
  // Shows the document with the open tool's pending change.
  void _previewWith(Operation pending);
  // While `slider` is held its steps show the picture at the screen's size only.
  void _previewWhileHeld(QSlider* slider);
  void _commitStroke(Stroke stroke);
  void _commitLayer(const Layer& layer);
  QRectF _cropFor(const std::optional<double>& ratio) const;
  // Width over height in pixels that the crop frame keeps; none for a free crop.
  std::optional<double> _lockedRatio() const;
  // The pictures turned and flipped as the crop tool has them, shown whole under the frame.
  void _previewCrop();
  // One of the paint tool's own pens ("Custom 1" to "Custom 3").
  void _useCustomPen(int index);
  // The paint tool's controls show `_style`.
  void _showPenControls();

  ImageEditorConfigs _configs;
  ImageEditorI18n _i18n;
  std::optional<ImageDocument> _document;
  // The document with the open tool's pending change, for its preview.
  std::optional<ImageDocument> _preview;
  QString _openError;
  std::optional<EditorTool> _activeTool;
  PaintMode _paintMode = PaintMode::freeStyle;
  Stroke _style;
  std::optional<int> _selected;
  bool _rotateScale = false;
  bool _sliderHeld = false;
  // Pending settings of the open tool.
  TuneValues _pendingTune{};
  int _pendingFilter = 0;
  double _pendingBlur = 0;
  Transform _pendingTransform;
  QRectF _pendingCrop{0, 0, 1, 1};
  std::optional<double> _pendingRatio;
  std::optional<int> _editingText;
  QStringList _recentEmoji;

  EditorCanvas* _canvas = nullptr;
  QLabel* _status = nullptr;
  // The open tool's controls, above the tool row; hidden while no tool is open.
  EditorToolPages* _options = nullptr;
  // The tool row: one checkable button per tool, the open one checked.
  QWidget* _mainBar = nullptr;
  QButtonGroup* _tools = nullptr;
  QWidget* _layerBar = nullptr;
  QToolButton* _undoButton = nullptr;
  QToolButton* _redoButton = nullptr;
  QToolButton* _doneButton = nullptr;
  QButtonGroup* _modes = nullptr;
  QComboBox* _penColour = nullptr;
  QSlider* _penWidth = nullptr;
  QSlider* _penOpacity = nullptr;
  QToolButton* _penFill = nullptr;
  QLineEdit* _textInput = nullptr;
  QComboBox* _textAlign = nullptr;
  QSlider* _textSize = nullptr;
  QToolButton* _textBackground = nullptr;
  QComboBox* _ratio = nullptr;
  std::vector<QSlider*> _tuneSliders;
  QListWidget* _filters = nullptr;
  QSlider* _blurSlider = nullptr;
  QLineEdit* _emojiSearch = nullptr;
  QComboBox* _emojiCategory = nullptr;
  QListWidget* _emojiList = nullptr;
  QPointer<QWidget> _stickerPanel;
};

}  // namespace image_editor
