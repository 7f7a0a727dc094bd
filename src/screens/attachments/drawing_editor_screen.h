#pragma once
// The full-screen image editor: draws on a blank canvas or edits a picture, and writes the result
// as a JPEG into "drawing_exports" of the temporary folder. Pushed with navigation/page_result.h:
//
//   const std::optional<DrawingEditorResult> drawn =
//       co_await pushForResult<DrawingEditorResult>(navigator, new DrawingEditorScreen(path,
//       name));
//
// Leaving without finishing gives none. `fileName` is the name the caller uploads the result
// under; the file on disk gets a safe base name inside the export folder. Leaving with unsaved
// changes (Escape, the back control, the mouse's back button, the editor's cancel) asks first.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/attachments/media_pickers.h"
#include "widgets/image_editor/image_editor_config.h"

class QScrollArea;

namespace image_editor {
class ImageEditorView;
}

struct DrawingEditorResult {
  // Full path of the written JPEG file.
  QString path;
  // The file name alone: the given `fileName`, or the one made from the time of export.
  QString fileName;
};

// The editor view's configuration as this application uses it; `context` gives the theme.
image_editor::ImageEditorConfigs buildDrawingEditorConfigs(const QWidget* context,
                                                           QSize blankCanvas = {});
// The editor view's texts in the active language: English under the English localisation, Czech
// otherwise.
image_editor::ImageEditorI18n buildDrawingEditorI18n(const QWidget* context);

// "kresba_" + the time as yyyyMMdd_HHmmss + ".jpg".
QString drawingExportName(const QDateTime& time);

// Writes `bytes` into "<directory>/drawing_exports" (made with its parents) under the safe form of
// `fileName`, or of a name made from the local time (read once) when `fileName` is absent,
// replacing a file of that name only once the new one is complete. The result's `fileName` is the
// given name (the upload name). None when the folder or the file cannot be written.
std::optional<DrawingEditorResult> saveDrawingEditorImage(const QByteArray& bytes,
                                                          const QString& directory,
                                                          const std::optional<QString>& fileName);

// The sticker panel's content: a row that adds a gallery picture as a layer, the heading "Basic
// stickers" and the eight built-in stickers.
class DrawingEditorStickerSheet : public QWidget {
  Q_OBJECT
 public:
  using PickImage = std::function<QCoro::Task<std::optional<PickedMedia>>()>;

  struct BasicSticker {
    QString icon;  // Material icon name
    QColor color;
  };
  static const std::vector<BasicSticker>& basicStickers();

  static constexpr int kTileMaxWidth = 88;
  static constexpr int kTileIconSize = 42;
  static constexpr int kStickerLayerSize = 140;
  static constexpr int kImageLayerWidth = 260;
  static constexpr int kImageLayerRadius = 8;

  DrawingEditorStickerSheet(image_editor::AddLayerCallback addLayer, QScrollArea* scrollController,
                            PickImage pickImage, QWidget* parent = nullptr);

  // The gallery row's action, also for the keyboard; completes when the pick ended.
  QCoro::Task<> pickImageSticker();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void spawnPick();
  void _addSticker(const BasicSticker& sticker);

  image_editor::AddLayerCallback _addLayer;
  QPointer<QScrollArea> _scroll;
  PickImage _pickImage;
  class QToolButton* _galleryRow = nullptr;
  class QLabel* _heading = nullptr;
};

class DrawingEditorScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingEditorScreen(std::optional<QString> imagePath = std::nullopt,
                               std::optional<QString> fileName = std::nullopt,
                               QSize canvasSize = QSize(2048, 2048), QWidget* parent = nullptr);
  ~DrawingEditorScreen() override;

  const std::optional<QString>& imagePath() const { return _imagePath; }
  const std::optional<QString>& fileName() const { return _fileName; }
  QSize canvasSize() const { return _canvasSize; }
  image_editor::ImageEditorView* editor() const { return _editor; }

  // Completes when the write after the editor's "Done" ended (for tests and the close guard).
  QCoro::Task<> finish(QByteArray bytes);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Asked by the navigator before the page is popped by a back action.
  bool _allowPop();
  QCoro::Task<> _confirmClose();

  std::optional<QString> _imagePath;
  std::optional<QString> _fileName;
  QSize _canvasSize;
  image_editor::ImageEditorView* _editor = nullptr;
  bool _guardInstalled = false;
  bool _closing = false;
  bool _asking = false;
};
