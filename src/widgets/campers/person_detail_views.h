#pragma once
// The parts of a camper's detail page: the profile card (photo, name, nickname, group, contact
// links) and the history of the camper's events with an origin filter.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/event_origin_filter.h"
#include "services/storage/database_service.h"  // RecordList
#include "widgets/diary/event_avatar.h"

class Chip;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The mailto and tel links of a camper's contact rows (built by QUrl, so an address cannot add
// parts of its own to the link).
QUrl camperMailUrl(const QString& email);
QUrl camperPhoneUrl(const QString& phone);

// The round floating button of the campers pages: `icon`, with `tooltip` as its accessible name.
QPushButton* makeCampersFab(QStringView icon, const QString& tooltip, QWidget* parent = nullptr);

struct EventOriginCounts {
  int all = 0;
  int users = 0;
  int system = 0;
  static EventOriginCounts fromEvents(const RecordList<Event>& events);
};

class PersonProfileCard : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void()> onPhotoTap;  // empty: the photo does nothing
    std::function<void()> onUpload;    // empty: no camera badge
    std::function<void(const QUrl&)> onLink;
  };
  PersonProfileCard(const Camper& camper, std::optional<QString> token, Callbacks callbacks,
                    QWidget* parent = nullptr);

  QToolButton* cameraBadge() const { return _camera; }
  // "Přezdívka: …" and the other rows on show, in order.
  QStringList rowTexts() const;
  QList<QToolButton*> contactButtons() const { return _contacts; }

 private:
  QToolButton* _camera = nullptr;
  QList<QLabel*> _rows;
  QList<QToolButton*> _contacts;
};

class PersonEventHistorySection : public QWidget {
  Q_OBJECT
 public:
  PersonEventHistorySection(EventAvatarSources avatars, std::function<void(const Event&)> openEvent,
                            QWidget* parent = nullptr);

  void setEvents(RecordList<Event> events);
  void setFilter(EventOriginFilter filter);
  EventOriginFilter filter() const { return _filter; }

  QString headingText() const;
  QStringList chipTexts() const;
  // The text of the one card standing for no events, else empty.
  QString emptyText() const;
  int shownCount() const { return _shown; }

 private:
  void _rebuild();

  EventAvatarSources _avatars;
  std::function<void(const Event&)> _openEvent;
  RecordList<Event> _events;
  EventOriginFilter _filter = EventOriginFilter::all;
  int _shown = 0;
  QLabel* _heading = nullptr;
  QList<Chip*> _chips;
  QVBoxLayout* _items = nullptr;
  QLabel* _empty = nullptr;
};
