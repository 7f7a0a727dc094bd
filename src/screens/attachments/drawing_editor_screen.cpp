#include "screens/attachments/drawing_editor_screen.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "navigation/app_navigator.h"
#include "utils/safe_file_name.h"
#include "widgets/common/back_button.h"

// The least editor: shows the picture (or a white canvas) and writes it back on "Hotovo".
DrawingEditorScreen::DrawingEditorScreen(std::optional<QString> imagePath,
                                         std::optional<QString> fileName, QSize canvasSize,
                                         QWidget* parent)
    : QWidget(parent),
      _imagePath(std::move(imagePath)),
      _fileName(std::move(fileName)),
      _canvasSize(canvasSize) {
  setObjectName(QStringLiteral("drawingEditorScreen"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(new BackButton(this));
  auto* preview = new QLabel(this);
  preview->setObjectName(QStringLiteral("drawingEditorPreview"));
  preview->setAlignment(Qt::AlignCenter);
  column->addWidget(preview, 1);
  auto* done = new QPushButton(QStringLiteral("Hotovo"), this);
  done->setObjectName(QStringLiteral("drawingEditorDone"));
  column->addWidget(done);
  connect(done, &QPushButton::clicked, this, &DrawingEditorScreen::_finish);
}

void DrawingEditorScreen::_finish() {
  QImage image;
  if (_imagePath) {
    QImageReader reader(*_imagePath);
    reader.setAutoTransform(true);
    image = reader.read();
    if (image.isNull()) return;
  } else {
    image = QImage(_canvasSize, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  const QString name = _fileName.value_or(
      QDateTime::currentDateTime().toString(QStringLiteral("'kresba_'yyyyMMdd_HHmmss'.jpg'")));
  const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("drawing_exports"));
  if (!QDir().mkpath(folder)) return;
  const QString path = QDir(folder).filePath(safeFileName(name));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", 95) || !file.commit()) return;
  if (AppNavigator* navigator = appNavigatorKey())
    navigator->popWith(DrawingEditorResult{path, name});
}
