#pragma once
// Reads QR codes from a camera's pictures without holding up the UI thread.
//
// Pictures are decoded on a worker thread one at a time; a picture that comes while one is being
// decoded waits in a single slot, which a newer picture takes over, so a slow decoder skips
// pictures instead of falling behind. `found` reports a code when it comes into the picture: the
// same code seen again and again is reported once, and again only after a picture without it.
// A scanner destroyed mid-decode lets the worker finish on its own; nothing of it is touched.

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FrameScanner : public QObject {
  Q_OBJECT
 public:
  using Decode = std::function<std::optional<QString>(const QImage&)>;

  explicit FrameScanner(Decode decode, QObject* parent = nullptr);
  ~FrameScanner() override;

  // Takes the camera's newest picture.
  void submit(const QImage& image);
  // Forgets the code in view, so that the same code counts again (another page, a new start).
  void forgetCode() { _inView.reset(); }
  bool isDecoding() const { return _decoding; }
  // Pictures decoded so far.
  int decodedCount() const { return _decodedCount; }

 signals:
  void found(const QString& text);

 private:
  void _startNext();
  void _finished(std::optional<QString> text);

  Decode _decode;
  std::optional<QImage> _waiting;
  bool _decoding = false;
  int _decodedCount = 0;
  std::optional<QString> _inView;
};
