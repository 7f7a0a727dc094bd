#pragma once
// The avatar of an event's person, persons or originator, and the indicators of its attachments
// and comments: painted by the row delegates of the event lists, and as small widgets where an
// event is shown outside a list.
//
// One person (or the originator): the camper's profile photo in a circle of radius 20 when the
// local camper has one, else (and while it fails) a grey circle with the initials (avatarInitials
// of the event's name, or of the camper's full name when the event has none). Several persons:
// up to four circles of radius 14 in a white ring, 19 px apart; from five on three of them and a
// "+<rest>" circle. The photos come through the image cache with buildMediaRequest, so the token
// goes only to the current server.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "platform/image_cache/image_cache.h"

class QPainter;
struct ColorScheme;

enum class EventAvatarSubject { person, originator };

// A local camper by id, or null.
using CamperLookup = std::function<std::shared_ptr<Camper>(qint64 camperId)>;

// Pictures of avatars painted by delegates: each media path is loaded once, then kept decoded.
// `changed` asks the views to repaint when a picture arrives or fails.
class AvatarImages : public QObject {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };
  explicit AvatarImages(QObject* parent = nullptr);
  // The cache to load through; the application's shared cache when never set.
  void setCache(ImageCache* cache) { _cache = cache; }
  // The token sent to the current server with every later load.
  void setToken(std::optional<QString> token) { _token = std::move(token); }
  // The state of the picture of `path`; the first ask starts its load.
  State state(const QString& path);
  QImage image(const QString& path) const { return _images.value(path); }

 signals:
  void changed();

 private:
  QCoro::Task<void> _load(QString path);

  QPointer<ImageCache> _cache;
  std::optional<QString> _token;
  QHash<QString, State> _states;
  QHash<QString, QImage> _images;
};

struct EventAvatarSources {
  CamperLookup camper;   // may be empty: no camper is known
  AvatarImages* images;  // may be null: initials only
};

// 40 × 40 for one avatar; (circles − 1) × 19 + 31 wide and 31 high for stacked persons.
QSize eventAvatarSize(const Event& event, EventAvatarSubject subject);
// Paints the avatar with its top left corner at `topLeft`.
void paintEventAvatar(QPainter& painter, const QPoint& topLeft, const Event& event,
                      EventAvatarSubject subject, const EventAvatarSources& sources,
                      const ColorScheme& colors);

// The same as a widget, repainting when its pictures arrive.
class EventAvatar : public QWidget {
  Q_OBJECT
 public:
  EventAvatar(Event event, EventAvatarSubject subject, EventAvatarSources sources,
              QWidget* parent = nullptr);
  QSize sizeHint() const override { return eventAvatarSize(_event, _subject); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Event _event;
  EventAvatarSubject _subject;
  EventAvatarSources _sources;
};

// The attachment and comment counts: an image icon and the number, 8 px, a comment icon and the
// number (each only when not 0); nothing (an empty size) when the event has neither.
QSize eventIndicatorsSize(const Event& event);
// Paints them right-aligned in `rect`, vertically centred.
void paintEventIndicators(QPainter& painter, const QRect& rect, const Event& event,
                          const ColorScheme& colors);

class EventIndicators : public QWidget {
  Q_OBJECT
 public:
  explicit EventIndicators(Event event, QWidget* parent = nullptr);
  QSize sizeHint() const override { return eventIndicatorsSize(_event); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Event _event;
};
