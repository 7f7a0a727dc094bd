#pragma once
// A checkpoint's or a sticker's picture from the server in a small box of fixed size: the picture
// filling the box, cut to its rounded shape (a circle when the radius is half the side), or the
// row's own fall-back (the order number, a QR icon) while there is no picture: without an address,
// while it loads and when it does not load. The access token goes only to the current server (the
// one media request builder decides); a path of the server is resolved on its base address.

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "config/media_request.h"

class NetworkImageView;
class QStackedLayout;

// The access token for the server's own pictures; empty: none is sent.
using QrPictureToken = std::function<QCoro::Task<std::optional<QString>>()>;

// The request for a QR picture's address from an answer, for every QR view that shows one: the
// token asked (when given), then outsideMediaRequest's rule (a server path or an http/https
// address; anything else, a local file among them, refused: an empty request).
QCoro::Task<MediaRequest> qrPictureRequest(QString address, QrPictureToken token);

class QrPictureView : public QWidget {
  Q_OBJECT
 public:
  using Token = QrPictureToken;

  // `fallback` becomes the view's child.
  QrPictureView(QSize size, qreal radius, QWidget* fallback, QWidget* parent = nullptr);

  // Starts loading `url`; none or an empty text keeps the fall-back and loads nothing.
  void setSource(const std::optional<QString>& url, Token token);

  bool showsPicture() const;
  NetworkImageView* picture() const { return _picture; }
  QWidget* fallback() const { return _fallback; }

 private:
  QCoro::Task<void> _load(QString url, Token token);

  QStackedLayout* _stack = nullptr;
  NetworkImageView* _picture = nullptr;
  QWidget* _fallback = nullptr;
};
