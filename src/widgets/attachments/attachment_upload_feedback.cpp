/*
 * Shows the sheets and snack bars around an attachment upload. Each sheet is a column of buttons
 * that close it with a number, and the waiting coroutine maps that number to an action or an enum
 * value after the sheet has closed. The snack bar functions share one test of the caller's view
 * and do nothing when it fails. handleSuccessfulAttachmentUpload() ties the end of an upload
 * together: reload first, then the callback, then the message.
 */
#include "widgets/attachments/attachment_upload_feedback.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/mounted.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// The null test comes first, so isMounted() is asked about an existing widget only.
bool attachmentContextShown(QWidget* context) { return context && isMounted(context); }

// A subtitle becomes the second line of the button's text, while the accessible name stays the
// bare title.
QPushButton* sheetEntry(QWidget* parent, const QString& icon, const QString& text,
                        const QString& subtitle = {}) {
  auto* entry =
      new QPushButton(subtitle.isEmpty() ? text : text + QLatin1Char('\n') + subtitle, parent);
  entry->setAccessibleName(text);
  // The sheet stays open across a theme switch: its icons are drawn again in the new scheme.
  const auto paint = [entry, icon] {
    entry->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onSurface));
  };
  paint();
  // With the button as context object, the connection ends when the button is destroyed, so paint
  // never touches a dead entry.
  QObject::connect(&Theme::instance(), &Theme::changed, entry, paint);
  entry->setProperty("variant", QStringLiteral("text"));
  entry->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 16px;"));
  return entry;
}

}  // namespace

// The actions are taken by value, so they live in the coroutine's frame and can still be called
// after the wait, whatever the caller has done with its own copy.
QCoro::Task<void> showAttachmentSourcePickerSheet(QWidget* context,
                                                  AttachmentSourceActions actions) {
  const auto& pair = AppLocalizations::pair;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  int chosen = -1;
  // The number given here is the sheet's answer and must match a case of the switch below. It
  // names the action, not the position: without a camera the entries are 1, 2 and 4, and each
  // still reaches its own case. The captures by reference are fine because add runs only before
  // the coroutine suspends.
  auto add = [&](int id, const QString& icon, const QString& text) {
    QPushButton* entry = sheetEntry(content, icon, text);
    QObject::connect(entry, &QPushButton::clicked, entry,
                     [entry, id] { BottomSheet::close(entry, id); });
    layout->addWidget(entry);
  };
  if (actions.cameraAvailable)
    add(0, QStringLiteral("photo_camera"), pair("Vyfotit", "Take photo"));
  add(1, QStringLiteral("photo_library"), pair("Vybrat z galerie", "Choose from gallery"));
  add(2, QStringLiteral("draw"), pair("Nakreslit obrázek", "Draw image"));
  if (actions.cameraAvailable) {
    add(3, QStringLiteral("videocam"), pair("Natočit video", "Record video"));
  }
  add(4, QStringLiteral("video_library"), pair("Video z galerie", "Video from gallery"));
  if (actions.onLinkExisting) {
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    add(5, QStringLiteral("link"), pair("Přiřadit existující přílohu", "Link existing attachment"));
  }
  // The choices stay together at the top of a sheet taller than they are.
  layout->addStretch(1);
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, content);
  // Dismissed without a choice, so no action runs.
  if (!answer) co_return;
  chosen = answer->toInt();
  switch (chosen) {
    case 0:
      // The callbacks are tested here because an entry can be shown although its callback is
      // empty; calling an empty std::function would throw.
      if (actions.onImage) actions.onImage(MediaSource::camera);
      break;
    case 1:
      if (actions.onImage) actions.onImage(MediaSource::gallery);
      break;
    case 2:
      if (actions.onDraw) actions.onDraw();
      break;
    case 3:
      if (actions.onVideo) actions.onVideo(MediaSource::camera);
      break;
    case 4:
      if (actions.onVideo) actions.onVideo(MediaSource::gallery);
      break;
    case 5:
      if (actions.onLinkExisting) actions.onLinkExisting();
      break;
    default:
      break;
  }
}

QCoro::Task<std::optional<ImageAttachmentEditChoice>> showImageAttachmentEditChoiceSheet(
    QWidget* context) {
  const auto& pair = AppLocalizations::pair;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  QPushButton* send = sheetEntry(
      content, QStringLiteral("send"), pair("Odeslat bez úprav", "Send without edits"),
      pair("Nahraje se jen původní obrázek.", "Only the original image will be uploaded."));
  QPushButton* edit = sheetEntry(content, QStringLiteral("edit"),
                                 pair("Upravit před odesláním", "Edit before sending"),
                                 pair("Nahraje se původní obrázek i upravená kopie.",
                                      "Both the original image and edited copy will be uploaded."));
  // The answers are 0 for sending as is and 1 for editing, and the return below tests for 1.
  QObject::connect(send, &QPushButton::clicked, send, [send] { BottomSheet::close(send, 0); });
  QObject::connect(edit, &QPushButton::clicked, edit, [edit] { BottomSheet::close(edit, 1); });
  layout->addWidget(send);
  layout->addWidget(edit);
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, content);
  if (!answer) co_return std::nullopt;
  co_return answer->toInt() == 1 ? ImageAttachmentEditChoice::editBeforeUpload
                                 : ImageAttachmentEditChoice::sendOriginal;
}

void showAttachmentUploadSuccessSnackBar(QWidget* context, bool isVideo) {
  if (!attachmentContextShown(context)) return;
  showSnackBar(context, isVideo ? QStringLiteral("Video bylo nahráno")
                                : QStringLiteral("Příloha byla nahrána"));
}

// The error follows the message after a colon, as in "Chyba při nahrávání videa: timeout".
void showAttachmentUploadErrorSnackBar(QWidget* context, const QString& error, bool isVideo) {
  if (!attachmentContextShown(context)) return;
  showSnackBar(context, (isVideo ? QStringLiteral("Chyba při nahrávání videa")
                                 : QStringLiteral("Chyba při nahrávání")) +
                            QStringLiteral(": ") + error);
}

// For an upload put off until there is a connection, so the text promises a later upload rather
// than reporting a finished one.
void showPendingAttachmentQueuedSnackBar(QWidget* context, bool isVideo) {
  if (!attachmentContextShown(context)) return;
  showSnackBar(context, isVideo ? QStringLiteral("Video bude nahráno po připojení k internetu")
                                : QStringLiteral("Příloha bude nahrána po připojení k internetu"));
}

// Tells of a failure to store the attachment, worded apart from a failed upload.
void showPendingAttachmentSaveErrorSnackBar(QWidget* context, const QString& error, bool isVideo) {
  if (!attachmentContextShown(context)) return;
  showSnackBar(context, (isVideo ? QStringLiteral("Chyba při ukládání videa")
                                 : QStringLiteral("Chyba při ukládání přílohy")) +
                            QStringLiteral(": ") + error);
}

QCoro::Task<void> handleSuccessfulAttachmentUpload(QWidget* context, QString fileName, bool isVideo,
                                                   std::function<QCoro::Task<void>()> reload,
                                                   std::function<void(QString)> onUploaded) {
  // Taken before the wait, since the view may be destroyed during the reload and the raw pointer
  // would then dangle.
  QPointer<QWidget> view(context);
  co_await reload();
  // Runs even when the view has gone, because the callback does not depend on it. If reload()
  // throws, neither this nor the message is reached.
  if (onUploaded) onUploaded(fileName);
  if (view) showAttachmentUploadSuccessSnackBar(view, isVideo);
}

QString attachmentErrorText(const std::exception_ptr& error) {
  try {
    // An exception_ptr can be read only by throwing it again. A null one must not be rethrown, so
    // it falls through to the fixed text at the end.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("Unknown pending attachment save error");
}
