#pragma once
// The progress dialog of a chunked video upload.
//
// `showAttachmentVideoUploadProgress` opens a dialog titled "Nahrávání videa" that the user cannot
// dismiss (no scrim click, no Escape: the upload goes on and only its flow may end the dialog) and
// that follows an observable progress value from 0 to 1: a progress bar and the percentage ("42
// %"). `hideAttachmentVideoUploadProgress` closes that dialog — only that one: when it is already
// gone (its window closed) nothing else is closed in its place.

#include <QPointer>

#include "utils/change_notifier.h"
#include "widgets/common/dialogs.h"

class QLabel;
class QProgressBar;

// The observable progress value, 0 … 1. Values outside the range are clamped; NaN counts as 0.
class UploadProgressValue : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
  double value() const { return _value; }
  void setValue(double value);

 private:
  double _value = 0.0;
};

class VideoUploadProgressDialog : public DialogOverlay {
  Q_OBJECT
 public:
  VideoUploadProgressDialog(QWidget* context, UploadProgressValue* progress);
  QString percentText() const;
  int barValue() const;

 private:
  void refresh();

  QPointer<UploadProgressValue> _progress;
  QProgressBar* _bar = nullptr;
  QLabel* _percent = nullptr;
};

// The percentage text of a progress value: rounded to a whole number, then " %".
QString uploadPercentText(double value);

VideoUploadProgressDialog* showAttachmentVideoUploadProgress(QWidget* context,
                                                             UploadProgressValue* progress);
void hideAttachmentVideoUploadProgress(QWidget* context);
