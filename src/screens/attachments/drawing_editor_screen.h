#pragma once
// The full-screen image editor: draws on a blank canvas or edits a picture, and writes the result
// as a JPEG into "drawing_exports" of the temporary folder. Pushed with navigation/page_result.h:
//
//   const std::optional<DrawingEditorResult> drawn =
//       co_await pushForResult<DrawingEditorResult>(navigator, new DrawingEditorScreen(path,
//       name));
//
// Leaving without finishing gives none. `fileName` is the name the caller uploads the result
// under; the file on disk gets a safe base name inside the export folder.
//
// So far only shows the picture (or a white canvas) and writes it back unchanged on "Hotovo".

#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

struct DrawingEditorResult {
  // Full path of the written JPEG file.
  QString path;
  // The file name alone: the given `fileName`, or the one made from the time of export.
  QString fileName;
};

class DrawingEditorScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingEditorScreen(std::optional<QString> imagePath = std::nullopt,
                               std::optional<QString> fileName = std::nullopt,
                               QSize canvasSize = QSize(2048, 2048), QWidget* parent = nullptr);

  const std::optional<QString>& imagePath() const { return _imagePath; }
  const std::optional<QString>& fileName() const { return _fileName; }
  QSize canvasSize() const { return _canvasSize; }

 private:
  void _finish();

  std::optional<QString> _imagePath;
  std::optional<QString> _fileName;
  QSize _canvasSize;
};
