#include "platform/camera_scanner/frame_scanner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <stdexcept>

FrameScanner::FrameScanner(Decode decode, QObject* parent)
    : QObject(parent), _decode(std::move(decode)) {}

FrameScanner::~FrameScanner() = default;

void FrameScanner::submit(const QImage& image) {
  if (image.isNull()) return;
  _waiting = image;
  if (!_decoding) _startNext();
}

void FrameScanner::_startNext() {
  if (!_waiting || !_decode) return;
  _decoding = true;
  QImage image = std::move(*_waiting);
  _waiting.reset();
  // The worker holds copies only; its answer comes back through the event loop, and Qt drops it
  // when the scanner is gone by then.
  QPointer<FrameScanner> self(this);
  QThreadPool::globalInstance()->start([decode = _decode, image = std::move(image), self] {
    std::optional<QString> text;
    try {
      text = decode(image);
    } catch (const std::runtime_error&) {
      // No decoder here (the devices module did not open): the picture holds no code for us.
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, text = std::move(text)] {
          if (self) self->_finished(text);
        },
        Qt::QueuedConnection);
  });
}

void FrameScanner::_finished(std::optional<QString> text) {
  _decoding = false;
  ++_decodedCount;
  if (!text) {
    _inView.reset();
  } else if (text != _inView) {
    _inView = text;
    emit found(*text);
  }
  _startNext();
}
