#pragma once
// The feed card's header circles, painted: a camper's photo where there is one, else (and while it
// fails) initials or letters on grey, the counter on dark grey. The photos come through the image
// cache with the requests the card made; the same circles set again ask for nothing, and a photo
// of circles set before the current ones is never painted into them.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "config/media_request.h"
#include "utils/latest_request.h"

ORVIK_LATEST_REQUEST_WINS(kFeedAvatarCirclesShow, "FeedAvatarCircles::show");

// How a camper's photo stands in a circle of the header: none (letters), on its way (a plain grey
// circle), shown, or failed (the letters again).
enum class FeedAvatarPhoto { none, loading, shown, failed };

class FeedAvatarCircles : public QWidget {
 public:
  explicit FeedAvatarCircles(QWidget* parent = nullptr);

  // The circles' texts, whether they stand stacked (several persons), and each one's photo (an
  // empty request: letters only). Their photos load on their own.
  void set(const QStringList& texts, bool stacked, const QList<MediaRequest>& photos);
  // The same, ending when each photo is shown or failed, or newer circles took over.
  QCoro::Task<void> show(QStringList texts, bool stacked, QList<MediaRequest> photos);

  QSize sizeHint() const override;
  QStringList circles() const;
  QList<FeedAvatarPhoto> photos() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Circle {
    QString text;
    MediaRequest request;
    FeedAvatarPhoto photo = FeedAvatarPhoto::none;
    QImage image;
  };

  QCoro::Task<void> load(int index, LatestRequest::Ticket ticket);

  QList<Circle> _circles;
  bool _stacked = false;
  LatestRequest _loads{kFeedAvatarCirclesShow};
};
