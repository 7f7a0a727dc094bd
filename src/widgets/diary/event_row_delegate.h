#pragma once
// One event as a row of the events list and of the dashboard's recent events: a card with the
// avatar on the left; "#<id> " in small grey, the originator, " → " and the persons label; the
// note in at most two lines; the relative time with the clock time; the reactions line; and on
// the right the points with "b" over the indicators. Painted from the theme at paint time.
//
// Models give each row the roles below. The events list's texts are fixed Czech; the dashboard's
// follow the language (`localized`).

#include <QStyledItemDelegate>
#include <memory>

#include "models/diary/event.h"
#include "widgets/diary/event_avatar.h"

Q_DECLARE_METATYPE(std::shared_ptr<Event>)

namespace event_rows {
enum Role {
  EventRole = Qt::UserRole + 1,  // std::shared_ptr<Event>; empty for the end row
  ReactionLineRole,              // QString, empty when nothing is known
  EndRowRole,                    // bool: the extra last row of a paged list
  LoadingRole,                   // bool, on the end row: a page is loading
  RetryRole,                     // bool, on the end row: a page failed, a tap tries again
};
}  // namespace event_rows

class EventRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  EventRowDelegate(EventAvatarSources sources, bool localized, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The texts of a row (also for tests and accessibility).
  QString titleText(const Event& event) const;
  QString noteText(const Event& event) const;
  static QString timeText(const Event& event);

 private:
  EventAvatarSources _sources;
  bool _localized;
};
