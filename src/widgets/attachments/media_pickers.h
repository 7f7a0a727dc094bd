#pragma once
// Picking a new picture or video for an attachment.
//
// The desktop has no camera: either source opens the system's file chooser. A picture larger than
// the limits asked for comes back as a scaled copy (proportions kept, the picked base name and
// format) in a folder of its own per pick, so two picks of the same name never overwrite each
// other; a picture within the limits, and every video, comes back as the picked file itself.
// A cancelled pick gives none; a picker that fails throws to the caller.

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

enum class MediaSource { camera, gallery };

struct PickedMedia {
  // The local file to read.
  QString path;
  // The name to show and to upload under: the picked file's own base name.
  QString name;
};

// The platform's picker (a file chooser; a fake in tests). Both calls may show a dialog over
// `context`.
class MediaPicker {
 public:
  virtual ~MediaPicker() = default;
  // Gives the path of the file the user chose, none when cancelled.
  virtual QCoro::Task<std::optional<QString>> chooseImageFile(QWidget* context) = 0;
  virtual QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget* context) = 0;

  // The installed picker, else the system's.
  static MediaPicker& instance();
  // Installs `picker` (not owned); null restores the system's.
  static void install(MediaPicker* picker);
};

// The size limit and quality every attachment picture is picked with.
inline constexpr int kAttachmentImageMaxSide = 4096;
inline constexpr int kAttachmentImageQuality = 95;

// A picture from `source`, at most 4096 pixels wide and high, or none when cancelled. `picker`
// defaults to the installed one.
QCoro::Task<std::optional<PickedMedia>> pickAttachmentImage(MediaSource source,
                                                            QWidget* context = nullptr,
                                                            MediaPicker* picker = nullptr);
// A video from `source` with no limit of length or size, or none when cancelled.
QCoro::Task<std::optional<PickedMedia>> pickAttachmentVideo(MediaSource source,
                                                            QWidget* context = nullptr,
                                                            MediaPicker* picker = nullptr);

// A picture from `source` scaled to fit within `maxSize` (a side of 0 or less is not limited) and
// written at `quality` when it had to be scaled, or none when cancelled.
QCoro::Task<std::optional<PickedMedia>> pickImageWithin(MediaSource source, QSize maxSize,
                                                        int quality, QWidget* context = nullptr,
                                                        MediaPicker* picker = nullptr);

// The scaling step of pickAttachmentImage, for callers that have a file already: `path` itself
// when it fits within `maxSide` (or cannot be read as a picture, which the caller reports), else a
// scaled copy in a new folder under `scratchDir`. Throws std::runtime_error when the copy cannot be
// written.
PickedMedia fitPickedImage(const QString& path, int maxSide, int quality,
                           const QString& scratchDir);
// The same with a limit per side; a side of 0 or less is not limited.
PickedMedia fitPickedImage(const QString& path, QSize maxSize, int quality,
                           const QString& scratchDir);
