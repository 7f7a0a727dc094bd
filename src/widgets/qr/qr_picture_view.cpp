/*
 * Two widgets share one fixed-size box, the caller's fall-back and a network picture, and the
 * picture's load state decides which is on top. Setting a source starts a coroutine that asks for
 * the token, turns the address into a request and hands it to the picture. The picture's state
 * signal then switches the box.
 */
#include "widgets/qr/qr_picture_view.h"

#include <QPointer>
#include <QStackedLayout>
#include <QUrl>

#include "config/outside_address.h"
#include "utils/spawn.h"
#include "widgets/common/network_image_view.h"

QrPictureView::QrPictureView(QSize size, qreal radius, QWidget* fallback, QWidget* parent)
    : QWidget(parent), _fallback(fallback) {
  setObjectName(QStringLiteral("qrPictureView"));
  setFixedSize(size);
  _stack = new QStackedLayout(this);
  _stack->setContentsMargins(0, 0, 0, 0);
  _picture = new NetworkImageView;
  _picture->setObjectName(QStringLiteral("qrPicture"));
  _picture->setFit(NetworkImageView::Fit::Cover);
  _picture->setCornerRadius(radius);
  _picture->setPreferredSize(size);
  _picture->setFixedSize(size);
  _fallback->setFixedSize(size);
  _stack->addWidget(_fallback);
  _stack->addWidget(_picture);
  _stack->setCurrentWidget(_fallback);
  // The picture takes the box only once it is there; a failure leaves the fall-back.
  connect(_picture, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State state) {
    _stack->setCurrentWidget(
        state == NetworkImageView::State::Loaded ? static_cast<QWidget*>(_picture) : _fallback);
  });
}

bool QrPictureView::showsPicture() const { return _stack->currentWidget() == _picture; }

void QrPictureView::setSource(const std::optional<QString>& url, Token token) {
  if (!url || url->isEmpty()) {
    _picture->setSource(QUrl());
    return;
  }
  // The coroutine gets its own copy of the address, since it can outlive the caller's reference
  // while the token is awaited.
  spawn(_load(*url, std::move(token)), QStringLiteral("QrPictureView.load"), ErrorKind::caught);
}

QCoro::Task<MediaRequest> qrPictureRequest(QString address, QrPictureToken token) {
  std::optional<QString> bearer;
  if (token) {
    const QrPictureToken ask = token;
    bearer = co_await ask();
  }
  co_return outside_address::qrPicture.read(address, bearer);
}

QCoro::Task<void> QrPictureView::_load(QString url, Token token) {
  // The guard is taken before the first suspension: the view may be destroyed during the wait, and
  // then `_picture` must not be touched.
  QPointer<QrPictureView> self(this);
  const MediaRequest request = co_await qrPictureRequest(std::move(url), std::move(token));
  if (!self) co_return;
  _picture->setSource(request.url, request.headers);
}
