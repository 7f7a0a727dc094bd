/*
 * Paints an event's round avatars and its small attachment and comment counts through free
 * functions that work on a given painter, with thin widgets around them. Each size function and
 * its paint function follow the same layout, so whoever paints directly should reserve the size
 * the former returns. Profile images load on demand: painting asks AvatarImages for a state, the
 * first question starts the load, and its changed signal makes the widget paint again with the
 * result. Until then the circle is grey, and without an image or after a failure it shows initials
 * or a letter.
 */
#include "widgets/diary/event_avatar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "platform/image_cache/image_cache.h"
#include "utils/initials.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kSingleAvatarRadius = 20;
constexpr int kStackRadius = 14;
constexpr double kStackRing = 1.5;
// Rings are 31 wide but stand 19 apart, so neighbours overlap by 12.
constexpr int kStackStep = 19;
constexpr int kStackSide = 31;  // the ring's outer diameter

}  // namespace

AvatarImages::AvatarImages(QObject* parent) : QObject(parent) {}

// The first question about a path starts its load; later ones get the stored state, a failure
// included, without a new load. The entry is written before the task starts, because the task may
// finish at once and its result must not be overwritten.
AvatarImages::State AvatarImages::state(const QString& path) {
  const auto it = _states.constFind(path);
  if (it != _states.constEnd()) return *it;
  _states.insert(path, State::loading);
  spawn(_load(path), QStringLiteral("AvatarImages.load"), ErrorKind::caught);
  return State::loading;
}

QCoro::Task<void> AvatarImages::_load(QString path) {
  // The object can be destroyed while the fetch is awaited, so no member may be touched after that
  // until this pointer has been checked.
  QPointer<AvatarImages> self(this);
  const MediaRequest request = outside_address::diaryAvatar.read(path, _token);
  ImageCache* cache = _cache ? _cache.data() : &ImageCache::shared();
  QImage image;
  try {
    QCoro::Task<QByteArray> fetching = cache->fetch(request.url, request.headers);
    const QByteArray bytes = co_await std::move(fetching);
    // Bytes that do not decode give a null image, so they end as failed just like a fetch error.
    image = QImage::fromData(bytes);
  } catch (const ImageCacheError&) {
    image = QImage();
  }
  if (!self) co_return;
  // State and image are both stored before changed() goes out, since a listener may read them
  // right away.
  _states.insert(path, image.isNull() ? State::failed : State::loaded);
  if (!image.isNull()) _images.insert(path, image);
  emit changed();
}

namespace {

void paintInitialsCircle(QPainter& p, const QRectF& circle, const QString& text, double fontSize,
                         const ColorScheme& colors) {
  p.setPen(Qt::NoPen);
  p.setBrush(colors.grey600);
  p.drawEllipse(circle);
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setBold(true);
  // The fraction is dropped and 6 is the floor: 40 * 0.4 gives 16 for a single avatar, and 9.1
  // gives 9 in a stack.
  font.setPixelSize(std::max(6, int(fontSize)));
  p.setFont(font);
  // White on the light grey of the dark scheme would not read: the text takes what contrasts.
  p.setPen(Theme::textOn(colors.grey600));
  p.drawText(circle, Qt::AlignCenter, text);
}

void paintImageCircle(QPainter& p, const QRectF& circle, const QImage& image) {
  QPainterPath clip;
  clip.addEllipse(circle);
  p.save();
  p.setClipPath(clip);
  // Covers the circle and keeps the proportions: a 200 by 300 image in a 40 by 40 circle becomes
  // 40 by 60, and the clip cuts 10 off at the top and the bottom.
  const QSizeF scaled = QSizeF(image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(circle.center().x() - scaled.width() / 2,
                      circle.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
  p.drawImage(target, image);
  p.restore();
}

void paintSpinner(QPainter& p, const QRectF& circle, const ColorScheme& colors) {
  const QRectF box(circle.center().x() - 8, circle.center().y() - 8, 16, 16);
  p.setPen(QPen(colors.primary, 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(box.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
}

// The camper's profile image path, when the camper is known and has one.
std::optional<QString> profilePath(const std::shared_ptr<Camper>& camper) {
  if (!camper || !camper->sProfileImage || camper->sProfileImage->isEmpty()) return std::nullopt;
  return camper->sProfileImage;
}

void paintSingleAvatar(QPainter& p, const QRectF& circle, const Event& event,
                       EventAvatarSubject subject, const EventAvatarSources& sources,
                       const ColorScheme& colors) {
  const bool person = subject == EventAvatarSubject::person;
  const qint64 id = person ? event.personId : event.nOriginatorId;
  const std::optional<QString> name = person ? event.sPersonName : event.sOriginatorName;
  const std::shared_ptr<Camper> camper = sources.camper ? sources.camper(id) : nullptr;
  const QString initials = avatarInitials(name ? *name : (camper ? camper->fullName() : QString()));
  if (const std::optional<QString> path = profilePath(camper); path && sources.images) {
    // Asking for the state may start the load. Only a failed image leaves the switch and goes on
    // to the initials below.
    switch (sources.images->state(*path)) {
      case AvatarImages::State::loaded:
        paintImageCircle(p, circle, sources.images->image(*path));
        return;
      case AvatarImages::State::loading:
        p.setPen(Qt::NoPen);
        p.setBrush(colors.grey600);
        p.drawEllipse(circle);
        paintSpinner(p, circle, colors);
        return;
      case AvatarImages::State::failed:
        break;
    }
  }
  paintInitialsCircle(p, circle, initials, circle.height() * 0.4, colors);
}

// Paints the white disc first and a smaller circle over it, which leaves a ring 1.5 wide that sets
// overlapping neighbours apart. While the image loads, the circle stays plain grey.
void paintPersonCircle(QPainter& p, const QPointF& centre, const EventPerson& person,
                       const EventAvatarSources& sources, const ColorScheme& colors) {
  const double outer = kStackRadius + kStackRing;
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, outer, outer);
  const QRectF circle(centre.x() - kStackRadius, centre.y() - kStackRadius, 2 * kStackRadius,
                      2 * kStackRadius);
  const std::shared_ptr<Camper> camper = sources.camper ? sources.camper(person.personId) : nullptr;
  if (const std::optional<QString> path = profilePath(camper); path && sources.images) {
    const AvatarImages::State state = sources.images->state(*path);
    if (state == AvatarImages::State::loaded) {
      paintImageCircle(p, circle, sources.images->image(*path));
      return;
    }
    if (state == AvatarImages::State::loading) {
      p.setBrush(colors.grey600);
      p.drawEllipse(circle);
      return;
    }
  }
  paintInitialsCircle(p, circle, avatarLetter(person.displayName()), 9.1, colors);
}

struct StackLayout {
  int shown = 0;
  int rest = 0;
  int circles() const { return shown + (rest > 0 ? 1 : 0); }
};

// Up to four persons each get a circle; from five on, three are shown and the rest are counted.
// Five give three circles and +2, so the stack never has more than four circles.
StackLayout stackLayout(qsizetype persons) {
  StackLayout layout;
  layout.shown = persons <= 4 ? int(persons) : 3;
  layout.rest = int(persons) - layout.shown;
  return layout;
}

// Also guards the reads of aPersons: callers dereference it only after this returned true.
bool showsStack(const Event& event, EventAvatarSubject subject) {
  return subject == EventAvatarSubject::person && event.aPersons && event.aPersons->size() > 1;
}

}  // namespace

// Three persons need 2 * 19 + 31 = 69 pixels, and four or more need 3 * 19 + 31 = 88.
QSize eventAvatarSize(const Event& event, EventAvatarSubject subject) {
  if (!showsStack(event, subject)) return {2 * kSingleAvatarRadius, 2 * kSingleAvatarRadius};
  const StackLayout layout = stackLayout(event.aPersons->size());
  return {(layout.circles() - 1) * kStackStep + kStackSide, kStackSide};
}

void paintEventAvatar(QPainter& p, const QPoint& topLeft, const Event& event,
                      EventAvatarSubject subject, const EventAvatarSources& sources,
                      const ColorScheme& colors) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (!showsStack(event, subject)) {
    paintSingleAvatar(p, QRectF(topLeft, QSizeF(2 * kSingleAvatarRadius, 2 * kSingleAvatarRadius)),
                      event, subject, sources, colors);
    p.restore();
    return;
  }
  const StackLayout layout = stackLayout(event.aPersons->size());
  const double half = kStackSide / 2.0;
  // Painted from left to right, so each circle lies over the edge of the one before.
  for (int i = 0; i < layout.shown; ++i) {
    const QPointF centre(topLeft.x() + i * kStackStep + half, topLeft.y() + half);
    paintPersonCircle(p, centre, event.aPersons->at(i), sources, colors);
  }
  if (layout.rest > 0) {
    // The counter takes the place after the last person shown: with three shown its centre is at
    // 57 + 15.5 = 72.5, and its ring ends at 88, the full width.
    const QPointF centre(topLeft.x() + layout.shown * kStackStep + half, topLeft.y() + half);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, kStackRadius + kStackRing, kStackRadius + kStackRing);
    const QRectF circle(centre.x() - kStackRadius, centre.y() - kStackRadius, 2 * kStackRadius,
                        2 * kStackRadius);
    p.setBrush(QColor(0x42, 0x42, 0x42));
    p.drawEllipse(circle);
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setBold(true);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("+") + QString::number(layout.rest));
  }
  p.restore();
}

EventAvatar::EventAvatar(Event event, EventAvatarSubject subject, EventAvatarSources sources,
                         QWidget* parent)
    : QWidget(parent), _event(std::move(event)), _subject(subject), _sources(std::move(sources)) {
  setFixedSize(eventAvatarSize(_event, _subject));
  if (_sources.images) {
    connect(_sources.images, &AvatarImages::changed, this, qOverload<>(&QWidget::update));
  }
}

void EventAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintEventAvatar(p, QPoint(0, 0), _event, _subject, _sources, Theme::instance().colors());
}

namespace {

constexpr int kIndicatorIcon = 14;
constexpr int kIndicatorGap = 2;
constexpr int kIndicatorSpace = 8;

qsizetype countOf(const auto& list) { return list ? list->size() : 0; }

QFont indicatorFont() {
  QFont font = Theme::font(TextStyle::BodySmall);
  font.setPixelSize(12);
  return font;
}

}  // namespace

// Each count takes 14 + 2 plus the width of its digits, with 8 between the two. With one digit
// each, 7 wide, that is 23 + 8 + 23 = 54.
QSize eventIndicatorsSize(const Event& event) {
  const qsizetype attachments = countOf(event.aAttachments);
  const qsizetype comments = countOf(event.aComments);
  if (attachments == 0 && comments == 0) return {0, 0};
  const QFontMetrics metrics(indicatorFont());
  int width = 0;
  if (attachments > 0) {
    width +=
        kIndicatorIcon + kIndicatorGap + metrics.horizontalAdvance(QString::number(attachments));
  }
  if (attachments > 0 && comments > 0) width += kIndicatorSpace;
  if (comments > 0) {
    width += kIndicatorIcon + kIndicatorGap + metrics.horizontalAdvance(QString::number(comments));
  }
  return {width, std::max(kIndicatorIcon, metrics.height())};
}

void paintEventIndicators(QPainter& p, const QRect& rect, const Event& event,
                          const ColorScheme& colors) {
  const QSize size = eventIndicatorsSize(event);
  if (size.isEmpty()) return;
  p.save();
  p.setFont(indicatorFont());
  const QColor grey = colors.grey600;
  // QRect::right() is the last column inside, hence the + 1. In a rect from 0 that is 100 wide,
  // indicators 54 wide start at 46 and end at the right edge.
  int x = rect.right() + 1 - size.width();
  const int y = rect.top() + (rect.height() - size.height()) / 2;
  // Moves x on past the icon and the text it paints, so the calls below must stay in the order of
  // the layout.
  const auto item = [&](QStringView icon, qsizetype count) {
    paintMaterialIcon(
        p, icon,
        QRectF(x, y + (size.height() - kIndicatorIcon) / 2.0, kIndicatorIcon, kIndicatorIcon),
        grey);
    x += kIndicatorIcon + kIndicatorGap;
    const QString text = QString::number(count);
    p.setPen(grey);
    p.drawText(QRect(x, y, p.fontMetrics().horizontalAdvance(text), size.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    x += p.fontMetrics().horizontalAdvance(text);
  };
  const qsizetype attachments = countOf(event.aAttachments);
  const qsizetype comments = countOf(event.aComments);
  if (attachments > 0) item(u"image", attachments);
  if (attachments > 0 && comments > 0) x += kIndicatorSpace;
  if (comments > 0) item(u"comment", comments);
  p.restore();
}

EventIndicators::EventIndicators(Event event, QWidget* parent)
    : QWidget(parent), _event(std::move(event)) {
  setFixedSize(eventIndicatorsSize(_event));
}

void EventIndicators::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintEventIndicators(p, rect(), _event, Theme::instance().colors());
}
