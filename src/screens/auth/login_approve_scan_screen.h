#pragma once
// "/home/login-approve-scan": approving a web sign-in by the QR code the web shows. This build
// runs where no camera is available to scan with, so the page only tells the user what the step
// is for; it offers no action.

#include <QWidget>

class CollapsibleHeaderScaffold;
class QLabel;

class LoginApproveScanScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginApproveScanScreen(QWidget* parent = nullptr);

  static QString titleText();
  static QString hintText();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QLabel* _hint = nullptr;
};
