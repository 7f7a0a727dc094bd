/*
 * Shows an upload's progress in a dialog that follows an observable value. Setting the value
 * clamps it and notifies only on a change; refresh then rewrites the bar, the percentage and the
 * accessible description together. Hiding looks the dialog up among the window's children, so the
 * caller needs no pointer to it.
 */
#include "widgets/common/video_upload_progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "widgets/common/theme.h"

namespace {
constexpr int kBarSteps = 1000;

// NaN is caught first because std::clamp would hand it back, and being unequal to itself it would
// pass setValue's comparison and notify on each call.
double clampProgress(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }
}  // namespace

void UploadProgressValue::setValue(double value) {
  value = clampProgress(value);
  if (value == _value) return;
  _value = value;
  notifyListeners();
}

QString uploadPercentText(double value) {
  // Half away from zero, as the rest of the application rounds shown numbers.
  return QString::number(std::lround(clampProgress(value) * 100.0)) + QStringLiteral(" %");
}

VideoUploadProgressDialog::VideoUploadProgressDialog(QWidget* context,
                                                     UploadProgressValue* progress)
    : DialogOverlay(context), _progress(progress) {
  setObjectName(QStringLiteral("VideoUploadProgressDialog"));
  setDismissible(false);
  setTitle(QStringLiteral("Nahrávání videa"));
  _bar = new QProgressBar();
  _bar->setRange(0, kBarSteps);
  _bar->setTextVisible(false);
  _bar->setAccessibleName(QStringLiteral("Nahrávání videa"));
  body()->addWidget(_bar);
  body()->addSpacing(8 - body()->spacing());
  _percent = new QLabel();
  _percent->setFont(Theme::font(TextStyle::BodyMedium));
  body()->addWidget(_percent);
  if (progress)
    connect(progress, &UploadProgressValue::changed, this, &VideoUploadProgressDialog::refresh);
  refresh();
}

void VideoUploadProgressDialog::refresh() {
  // The progress object may be destroyed before the dialog; the QPointer is then null and reads as
  // 0.
  const double value = _progress ? _progress->value() : 0.0;
  // A value of 0.426 puts the bar at 426 of 1000 while the text reads 43 %.
  _bar->setValue(int(std::lround(value * kBarSteps)));
  _percent->setText(uploadPercentText(value));
  _bar->setAccessibleDescription(_percent->text());
}

QString VideoUploadProgressDialog::percentText() const { return _percent->text(); }
int VideoUploadProgressDialog::barValue() const { return _bar->value(); }

VideoUploadProgressDialog* showAttachmentVideoUploadProgress(QWidget* context,
                                                             UploadProgressValue* progress) {
  auto* dialog = new VideoUploadProgressDialog(context, progress);
  dialog->open();
  return dialog;
}

void hideAttachmentVideoUploadProgress(QWidget* context) {
  const auto dialogs = context->window()->findChildren<VideoUploadProgressDialog*>(
      QString(), Qt::FindDirectChildrenOnly);
  // Goes from the last child back and skips dialogs already finished, so one call closes at most
  // one.
  for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
    if (auto* dialog = *it; !dialog->isFinished()) {
      dialog->finish(std::nullopt);
      return;
    }
  }
}
