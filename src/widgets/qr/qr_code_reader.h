#pragma once
// The ways a page reads a QR code besides typing it: a picture file ("Read from a picture…"),
// the clipboard ("Paste": a picture, or else its text as it is) and, where the machine has one,
// the camera with its live picture. Pictures are decoded off the UI thread.
//
// The camera runs while the page is shown, the application is not hidden and the reader is not
// paused (the page pauses it while it acts on a code, such as under its answer's sheet); `seen`
// reports a code that came into the camera's picture, once until it has left it.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CameraScanView;
class CameraSource;
class FrameScanner;
class MediaPicker;
class QWidget;

// What one reading came to: the code's text, or a message for the user (empty: nothing to say,
// as when the picking was cancelled).
struct QrReading {
  std::optional<QString> text;
  QString message;
};

class QrCodeReader : public QObject {
  Q_OBJECT
 public:
  // The text of the QR code in a picture, none when it holds none; called off the UI thread.
  // Throws std::runtime_error when no decoder can be had.
  using Decode = std::function<std::optional<QString>(const QImage&)>;
  struct Sources {
    Decode decode;
    // Null: the installed picker.
    MediaPicker* picker = nullptr;
    // Asked once; empty, or null from it: no camera.
    std::function<std::unique_ptr<CameraSource>()> camera;
    // The devices module's decoder and camera, the installed picker.
    static Sources system();
  };

  // Watches `page` for being shown and hidden; the camera's view (when there is a camera) is made
  // as a child of `page` for the page to place.
  QrCodeReader(Sources sources, QWidget* page);
  ~QrCodeReader() override;

  CameraScanView* cameraView() const { return _view; }
  CameraSource* camera() const { return _camera.get(); }
  FrameScanner* frameScanner() const { return _scanner; }

  void setPaused(bool paused);
  bool isPaused() const { return _paused; }

  QCoro::Task<QrReading> readPicture();
  QCoro::Task<QrReading> readClipboard();
  // The code in `image`, read on a worker thread.
  QCoro::Task<QrReading> readImage(QImage image);

  static QString noCodeText();
  static QString notPictureText();

 signals:
  void seen(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _updateCamera();

  Sources _sources;
  QWidget* _page;
  std::unique_ptr<CameraSource> _camera;
  FrameScanner* _scanner = nullptr;
  CameraScanView* _view = nullptr;
  bool _paused = false;
};
