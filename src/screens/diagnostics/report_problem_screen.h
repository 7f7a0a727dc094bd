#pragma once
// "/home/report-problem": the user describes a problem and sends it as a manual error report,
// optionally with a log (the route's extra value) and the device's technical information.
//
// "Odeslat" is enabled while the trimmed description is not empty and nothing is being sent. The
// report is filed through the service ErrorReporter holds (none before start-up has completed: then
// nothing is filed). Whether or not the server took it (an unsent report stays queued for the next
// sync), the screen thanks the user and closes.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/diagnostics/report_log_attachment.h"

class CollapsibleHeaderScaffold;
class ProgressRing;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class ReportProblemScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxDescriptionChars = 2000;

  explicit ReportProblemScreen(std::optional<ReportLogAttachment> log = std::nullopt,
                               QWidget* parent = nullptr);

  QPlainTextEdit* descriptionField() const { return _description; }
  QPushButton* sendButton() const { return _send; }
  // The log section, when a log is attached; its close button removes it.
  QWidget* logSection() const { return _logSection; }
  QToolButton* removeLogButton() const { return _removeLog; }
  QWidget* technicalSection() const { return _technical; }
  const std::optional<ReportLogAttachment>& attachment() const { return _log; }
  bool isSubmitting() const { return _submitting; }

 private:
  void _updateSendButton();
  void _onDescriptionChanged();
  QCoro::Task<void> _submit();

  std::optional<ReportLogAttachment> _log;
  bool _submitting = false;
  QPlainTextEdit* _description = nullptr;
  QLabel* _counter = nullptr;
  QWidget* _logSection = nullptr;
  QToolButton* _removeLog = nullptr;
  QWidget* _technical = nullptr;
  QPushButton* _send = nullptr;
  ProgressRing* _progress = nullptr;
};
