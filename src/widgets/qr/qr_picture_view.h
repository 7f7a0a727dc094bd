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

class NetworkImageView;
class QStackedLayout;

class QrPictureView : public QWidget {
  Q_OBJECT
 public:
  // The access token for the server's own pictures; empty: none is sent.
  using Token = std::function<QCoro::Task<std::optional<QString>>()>;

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
