#pragma once
// The views of the attachment upload flows shared by the screens that upload: the sheet asking
// where a new attachment comes from, the sheet asking whether a picked picture is edited first,
// and the messages after an upload. Each takes the caller's view and shows nothing once that view
// has left its navigator.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "widgets/attachments/media_pickers.h"
#include "widgets/common/video_upload_progress_dialog.h"

class QWidget;

struct AttachmentSourceActions {
  bool cameraAvailable = false;
  std::function<void()> onDraw;
  std::function<void(MediaSource)> onImage;
  std::function<void(MediaSource)> onVideo;
  std::function<void()> onLinkExisting;  // null: no link entry
};

// The entries in their order: "Vyfotit" and "Natočit video" only with a camera, the link entry
// below a divider only with its action. A tap closes the sheet, then starts the action without
// waiting for it. Completes when the sheet has closed.
QCoro::Task<void> showAttachmentSourcePickerSheet(QWidget* context,
                                                  AttachmentSourceActions actions);

enum class ImageAttachmentEditChoice { sendOriginal, editBeforeUpload };

// None when dismissed.
QCoro::Task<std::optional<ImageAttachmentEditChoice>> showImageAttachmentEditChoiceSheet(
    QWidget* context);

void showAttachmentUploadSuccessSnackBar(QWidget* context, bool isVideo);
void showAttachmentUploadErrorSnackBar(QWidget* context, const QString& error, bool isVideo);
void showPendingAttachmentQueuedSnackBar(QWidget* context, bool isVideo);
void showPendingAttachmentSaveErrorSnackBar(QWidget* context, const QString& error, bool isVideo);

// Awaits `reload` (its failure passes on), starts `onUploaded` with the file name without waiting,
// then, when `context` is still shown, the success snack bar.
QCoro::Task<void> handleSuccessfulAttachmentUpload(QWidget* context, QString fileName, bool isVideo,
                                                   std::function<QCoro::Task<void>()> reload,
                                                   std::function<void(QString)> onUploaded);

// The text of a caught error.
QString attachmentErrorText(const std::exception_ptr& error);
