#pragma once
// "/home/login-approve-scan": approving a web sign-in by the QR code the web shows. The code
// carries the request in its text form ("login:<challenge>|<numbers>"); read from the camera
// (where there is one), a picture file or the clipboard, it opens the number dialog, so the scan
// alone approves nothing: the user still picks the number the signing-in device shows.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

#include "widgets/qr/qr_code_reader.h"

class CollapsibleHeaderScaffold;
class QLabel;
class QPushButton;

class LoginApproveScanScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    QrCodeReader::Sources reader = QrCodeReader::Sources::system();
    // Shows the number dialog of a request (showLoginNumberDialog).
    std::function<QCoro::Task<void>(QString challenge, QList<int> numbers)> approve;
  };

  explicit LoginApproveScanScreen(QWidget* parent = nullptr);
  explicit LoginApproveScanScreen(Services services, QWidget* parent = nullptr);

  static QString titleText();
  static QString hintText();
  static QString notARequestText();

  QrCodeReader* reader() const { return _reader; }
  bool isBusy() const { return _busy; }

  // Takes a code's text as a scanned one; ignored while one is being acted on.
  QCoro::Task<void> takeText(QString text);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _read(bool fromPicture);
  void _setBusy(bool busy);
  void _retranslate();

  Services _services;
  bool _busy = false;
  QrCodeReader* _reader = nullptr;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QWidget* _noCamera = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _pictureButton = nullptr;
  QPushButton* _pasteButton = nullptr;
};
