/*
 * Lets the user choose a picture or video through the installed picker or, without one, the
 * system's file dialog. A chosen video goes straight back with its base name. A picture is first
 * decoded and measured; only one over a limit is scaled and written under the scratch folder, and
 * the result then points to that copy. A cancelled dialog ends the pick before any file is read,
 * while a failed write reaches whoever awaits the pick as an exception.
 */
#include "widgets/attachments/media_pickers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>
#include <limits>
#include <stdexcept>

#include "platform/files/private_dirs.h"
#include "widgets/common/file_chooser.h"

namespace {

class FileDialogMediaPicker : public MediaPicker {
 public:
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget* context) override {
    co_return chooseFileToOpen(
        context, QStringLiteral("Obrázky (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)"),
        FileChooserPlace::pictures);
  }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget* context) override {
    co_return chooseFileToOpen(context,
                               QStringLiteral("Videa (*.mp4 *.mov *.m4v *.webm *.mkv *.avi *.3gp)"),
                               FileChooserPlace::videos);
  }
};

MediaPicker* installedMediaPicker = nullptr;

// A picked image made smaller waits for its upload where only this user can read it.
QString pickScratchDir() { return privateAccountScratchDir(QStringLiteral("picks")); }

}  // namespace

MediaPicker& MediaPicker::instance() {
  static FileDialogMediaPicker system;
  return installedMediaPicker ? *installedMediaPicker : system;
}

// The pointer is kept as it is, so `picker` must stay alive until another one, or null, is
// installed.
void MediaPicker::install(MediaPicker* picker) { installedMediaPicker = picker; }

PickedMedia fitPickedImage(const QString& path, int maxSide, int quality,
                           const QString& scratchDir) {
  return fitPickedImage(path, QSize(maxSide, maxSide), quality, scratchDir);
}

PickedMedia fitPickedImage(const QString& path, QSize maxSize, int quality,
                           const QString& scratchDir) {
  // An unlimited side becomes the largest int, so the size test and the scaling need no special
  // case: limits of 1000 x 0 turn 6000 x 3000 into 1000 x 500.
  const int maxWidth = maxSize.width() > 0 ? maxSize.width() : std::numeric_limits<int>::max();
  const int maxHeight = maxSize.height() > 0 ? maxSize.height() : std::numeric_limits<int>::max();
  const QString name = QFileInfo(path).fileName();
  QImageReader reader(path);
  // Turns the picture as its metadata says before it is measured, so the limits apply to it as the
  // user sees it.
  reader.setAutoTransform(true);
  // Asked before read(), because a reader whose image has been read may give an empty format, and
  // the copy would then fall back to JPEG.
  const QByteArray format = reader.format();
  QImage image = reader.read();
  if (image.isNull() || (image.width() <= maxWidth && image.height() <= maxHeight))
    return {path, name};
  // With both limits at 4096, 6000 x 3000 becomes 4096 x 2048.
  image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QString folder =
      QDir(scratchDir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
  if (!QDir().mkpath(folder))
    throw std::runtime_error("Složku pro vybraný obrázek nelze vytvořit: " + folder.toStdString());
  const QString target = QDir(folder).filePath(name);
  // The format is passed explicitly, so the content read from the source decides the encoding and
  // not the suffix of its name.
  QImageWriter writer(target, format.isEmpty() ? QByteArray("jpg") : format);
  writer.setQuality(quality);
  if (!writer.write(image))
    throw std::runtime_error("Zmenšený obrázek nelze uložit: " +
                             writer.errorString().toStdString());
  return {target, name};
}

QCoro::Task<std::optional<PickedMedia>> pickImageWithin(MediaSource source, QSize maxSize,
                                                        int quality, QWidget* context,
                                                        MediaPicker* picker) {
  Q_UNUSED(source);  // no camera here: both sources choose a file
  MediaPicker& chosen = picker ? *picker : MediaPicker::instance();
  const std::optional<QString> file = co_await chosen.chooseImageFile(context);
  if (!file) co_return std::nullopt;
  co_return fitPickedImage(*file, maxSize, quality, pickScratchDir());
}

QCoro::Task<std::optional<PickedMedia>> pickAttachmentImage(MediaSource source, QWidget* context,
                                                            MediaPicker* picker) {
  return pickImageWithin(source, QSize(kAttachmentImageMaxSide, kAttachmentImageMaxSide),
                         kAttachmentImageQuality, context, picker);
}

QCoro::Task<std::optional<PickedMedia>> pickAttachmentVideo(MediaSource source, QWidget* context,
                                                            MediaPicker* picker) {
  Q_UNUSED(source);
  MediaPicker& chosen = picker ? *picker : MediaPicker::instance();
  const std::optional<QString> file = co_await chosen.chooseVideoFile(context);
  if (!file) co_return std::nullopt;
  co_return PickedMedia{*file, QFileInfo(*file).fileName()};
}
