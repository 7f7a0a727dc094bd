/*
 * Reads QR codes from the live camera, a picture file or the clipboard. Camera frames go to the
 * view and the FrameScanner, and a found text leaves through the seen signal; the other two ways
 * return a QrReading from a coroutine. Page visibility, the pause flag and the application state
 * together decide in _updateCamera() whether the camera runs. File reading and the decoding of
 * single pictures happen on worker threads.
 */
#include "widgets/qr/qr_code_reader.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "platform/camera_scanner/camera_source.h"
#include "platform/camera_scanner/frame_scanner.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "widgets/attachments/media_pickers.h"
#include "widgets/qr/camera_scan_view.h"

namespace {

// Gives either a text or a message, never both. A runtime_error from the decoder becomes the
// message; an unset decoder or a picture without a code gives the "no code" text.
QrReading decodeReading(const QrCodeReader::Decode& decode, const QImage& image) {
  QrReading out;
  try {
    out.text = decode ? decode(image) : std::nullopt;
  } catch (const std::runtime_error& error) {
    out.message = QString::fromUtf8(error.what());
    return out;
  }
  if (!out.text) out.message = QrCodeReader::noCodeText();
  return out;
}

// The picture of a file, read off the UI thread; a null picture when it is none.
QImage readPictureFile(const QString& path) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, so a rotated photo is decoded the way it is meant
  // to be seen.
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace

QrCodeReader::Sources QrCodeReader::Sources::system() {
  Sources s;
  s.decode = [](const QImage& image) { return deviceModule().decodeQrCode(image); };
  s.camera = &systemCameraSource;
  return s;
}

QrCodeReader::QrCodeReader(Sources sources, QWidget* page)
    : QObject(page), _sources(std::move(sources)), _page(page) {
  if (_sources.camera) _camera = _sources.camera();
  // Without a camera there is no view, scanner or event filter, but pictures and the clipboard can
  // still be read.
  if (!_camera) return;
  _view = new CameraScanView(page);
  _scanner = new FrameScanner(_sources.decode, this);
  connect(_camera.get(), &CameraSource::frame, this, [this](const QImage& image) {
    // A frame can still arrive after the pause began; it is neither shown nor decoded.
    if (_paused) return;
    _view->showFrame(image);
    _scanner->submit(image);
  });
  connect(_scanner, &FrameScanner::found, this, [this](const QString& text) {
    // A code decoded from a picture taken before the pause is dropped.
    if (!_paused) emit seen(text);
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { _updateCamera(); });
  page->installEventFilter(this);
  // The page may already be visible, in which case no further Show event would start the camera.
  _updateCamera();
}

QrCodeReader::~QrCodeReader() {
  if (_camera) _camera->stop();
}

QString QrCodeReader::noCodeText() {
  return AppLocalizations::pair(QStringLiteral("V obrázku není QR kód."),
                                QStringLiteral("No QR code in the picture."));
}

QString QrCodeReader::notPictureText() {
  return AppLocalizations::pair(QStringLiteral("Soubor není obrázek."),
                                QStringLiteral("The file is not a picture."));
}

void QrCodeReader::setPaused(bool paused) {
  _paused = paused;
  _updateCamera();
}

bool QrCodeReader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _page && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    _updateCamera();
  }
  // The event is only observed here and goes on to the page.
  return QObject::eventFilter(watched, event);
}

// Works out the wanted state afresh and acts only on a difference, so it can be called at any time
// and repeatedly.
void QrCodeReader::_updateCamera() {
  if (!_camera) return;
  // A hidden or suspended application lets the camera go; one merely behind another window
  // keeps it.
  const Qt::ApplicationState state = QGuiApplication::applicationState();
  const bool run = _page->isVisible() && !_paused && state != Qt::ApplicationHidden &&
                   state != Qt::ApplicationSuspended;
  if (run && !_camera->isActive()) _camera->start();
  if (!run && _camera->isActive()) _camera->stop();
}

QCoro::Task<QrReading> QrCodeReader::readPicture() {
  QPointer<QrCodeReader> self(this);
  MediaPicker& picker = _sources.picker ? *_sources.picker : MediaPicker::instance();
  const std::optional<QString> path = co_await picker.chooseImageFile(_page);
  // An empty reading, with neither text nor message, means that the choice was cancelled or the
  // reader is gone.
  if (!self || !path) co_return QrReading{};
  QFuture<QImage> reading = QtConcurrent::run(readPictureFile, *path);
  const QImage image = co_await reading;
  // The reader may have been destroyed while the file was read, and readImage() needs its decoder.
  if (!self) co_return QrReading{};
  if (image.isNull()) {
    QrReading none;
    none.message = notPictureText();
    co_return none;
  }
  co_return co_await readImage(image);
}

QCoro::Task<QrReading> QrCodeReader::readClipboard() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // A picture takes precedence over text; if it turns out to be null, the text is tried.
  if (mime && mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) co_return co_await readImage(image);
  }
  QrReading reading;
  const QString text = QGuiApplication::clipboard()->text();
  if (text.trimmed().isEmpty()) {
    reading.message =
        AppLocalizations::pair(QStringLiteral("Ve schránce není kód ani obrázek."),
                               QStringLiteral("The clipboard holds no code and no picture."));
  } else {
    // Trimming serves only the check for emptiness; the text is passed on with its spaces.
    reading.text = text;
  }
  co_return reading;
}

QCoro::Task<QrReading> QrCodeReader::readImage(QImage image) {
  // The task gets its own copies of the decoder and the picture, and no member is used after the
  // wait, so the decoding does not depend on the reader staying alive.
  QFuture<QrReading> decoding = QtConcurrent::run(decodeReading, _sources.decode, image);
  co_return co_await decoding;
}
