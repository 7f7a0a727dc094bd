/*
 * Paints a row of round avatars and loads their photos in the background. show() replaces the
 * circles, takes a ticket from _loads and starts one load() per photo; each load writes its result
 * back by index only if its ticket is still the latest. paintEvent() draws whatever state the
 * circles are in, so each change ends in update().
 */
#include "widgets/feed/feed_avatar_circles.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "platform/image_cache/image_cache.h"
#include "utils/spawn.h"

FeedAvatarCircles::FeedAvatarCircles(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
}

void FeedAvatarCircles::set(const QStringList& texts, bool stacked,
                            const QList<MediaRequest>& photos) {
  spawn(show(texts, stacked, photos), QStringLiteral("FeedAvatarCircles"), ErrorKind::caught);
}

QCoro::Task<void> FeedAvatarCircles::show(QStringList texts, bool stacked,
                                          QList<MediaRequest> photos) {
  bool same = stacked == _stacked && texts.size() == _circles.size();
  for (qsizetype i = 0; same && i < texts.size(); ++i) {
    const Circle& c = _circles[i];
    // value() gives an empty request past the end of the list, so `photos` may be shorter than
    // `texts`; those circles show letters only.
    const MediaRequest photo = photos.value(i);
    same = c.text == texts[i] && c.request.url == photo.url && c.request.headers == photo.headers;
  }
  if (same) co_return;
  _stacked = stacked;
  _circles.clear();
  // The new ticket makes the loads of the earlier circles out of date, so their results are
  // dropped on arrival.
  const LatestRequest::Ticket ticket = _loads.start();
  for (qsizetype i = 0; i < texts.size(); ++i) {
    Circle circle;
    circle.text = texts[i];
    circle.request = photos.value(i);
    circle.photo = circle.request.url.isEmpty() ? FeedAvatarPhoto::none : FeedAvatarPhoto::loading;
    _circles << circle;
  }
  // Must come after the circles are filled in, since sizeHint() depends on their number and on
  // _stacked.
  setFixedSize(sizeHint());
  update();
  // The photos load side by side; the circles are done when the last one is.
  std::vector<QCoro::Task<void>> loads;
  for (qsizetype i = 0; i < _circles.size(); ++i) {
    if (_circles[i].photo == FeedAvatarPhoto::loading) loads.push_back(load(int(i), ticket));
  }
  // The tasks are already running, so awaiting them in turn does not put the downloads in
  // sequence. The widget may be deleted meanwhile, so nothing of it is touched after this loop.
  for (QCoro::Task<void>& loading : loads) co_await std::move(loading);
}

QCoro::Task<void> FeedAvatarCircles::load(int index, LatestRequest::Ticket ticket) {
  QPointer<FeedAvatarCircles> self(this);
  // Copied, because show() may replace _circles while the fetch is awaited.
  const MediaRequest request = _circles[index].request;
  QImage image;
  try {
    const QByteArray bytes = co_await ImageCache::shared().fetch(request.url, request.headers);
    // Bytes that are no readable picture give a null image, which ends as `failed` below just like
    // a fetch that threw.
    image = QImage::fromData(bytes);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[Feed] camper photo failed:" << e.what();
  }
  // The card shows other circles now (a recycled card, a changed event): this photo is not theirs.
  if (!self || !_loads.isLatest(ticket) || index >= _circles.size()) co_return;
  Circle& circle = _circles[index];
  circle.photo = image.isNull() ? FeedAvatarPhoto::failed : FeedAvatarPhoto::shown;
  circle.image = std::move(image);
  update();
}

QSize FeedAvatarCircles::sizeHint() const {
  if (!_stacked) return {44, 44};
  // Stacked circles are 35 px wide and start 22 px apart, so each covers 13 px of its neighbour:
  // three need 35 + 22 * 2 = 79 px. With no circles the width stays 35.
  return {35 + 22 * int(std::max<qsizetype>(0, _circles.size() - 1)), 35};
}

QStringList FeedAvatarCircles::circles() const {
  QStringList texts;
  for (const Circle& c : _circles) texts << c.text;
  return texts;
}

QList<FeedAvatarPhoto> FeedAvatarCircles::photos() const {
  QList<FeedAvatarPhoto> states;
  for (const Circle& c : _circles) states << c.photo;
  return states;
}

void FeedAvatarCircles::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font = p.font();
  font.setBold(true);
  font.setPointSizeF(_stacked ? 10.4 : 13);
  p.setFont(font);
  for (int i = 0; i < _circles.size(); ++i) {
    const Circle& circle = _circles[i];
    QRectF face = rect();
    if (_stacked) {
      const QRectF ring(i * 22, 0, 35, 35);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(ring);
      // Leaves a white rim of 1.5 px, which sets overlapping circles apart.
      face = ring.adjusted(1.5, 1.5, -1.5, -1.5);
    }
    if (circle.photo == FeedAvatarPhoto::shown) {
      QPainterPath clip;
      clip.addEllipse(face);
      p.save();
      p.setClipPath(clip);
      QSizeF size = circle.image.size();
      // The photo is scaled to cover the face and the clip cuts the rest: 200 x 100 in a 44 px
      // face becomes 88 x 44, centred, with 22 px lost on each side.
      size.scale(face.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(face.center() - QPointF(size.width() / 2, size.height() / 2), size),
                  circle.image);
      p.restore();
      continue;
    }
    // "+3" is a counter; a lone "+" is treated as ordinary text.
    const bool counter = circle.text.startsWith(u'+') && circle.text.size() > 1;
    p.setPen(Qt::NoPen);
    p.setBrush(counter ? QColor(0x42, 0x42, 0x42) : QColor(0x9e, 0x9e, 0x9e));
    p.drawEllipse(face);
    if (circle.photo == FeedAvatarPhoto::loading) continue;
    p.setPen(Qt::white);
    p.drawText(_stacked ? QRectF(i * 22, 0, 35, 35) : face, Qt::AlignCenter, circle.text);
  }
}
