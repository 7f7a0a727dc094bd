#pragma once
// The views of the event detail screen: the main card (note, persons, reactions) coloured by the
// event's points, the meta card (who wrote it and when), the state views and the app-bar actions.
// They keep no state: everything comes from the screen. The tooltips are fixed Czech.

#include <QColor>
#include <QFrame>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <string>

#include "models/diary/event.h"
#include "widgets/diary/event_avatar.h"

class EventReactionsBar;
class QToolButton;

// The card's background by the points bands: -0.1 … 0.1 blue, above red, below green.
QColor eventDetailCardColor(double points, bool dark);
// Two columns in a landscape window that is a tablet or larger.
bool eventDetailUsesTwoColumns(QSizeF windowSize);

class EventDetailMainCard : public QFrame {
  Q_OBJECT
 public:
  EventDetailMainCard(const Event& event, EventAvatarSources sources,
                      std::function<void(qint64)> onOpenPerson, EventReactionsBar* reactions,
                      QWidget* parent = nullptr);
  // Shows `event` in this card; the note and the persons are made again only when the event
  // changed, the reactions bar stays.
  void setEvent(const Event& event);
  QColor backgroundColor() const { return _background; }
  // Whether the note block is shown.
  bool showsNote() const { return _showsNote; }

 private:
  EventAvatarSources _sources;
  std::function<void(qint64)> _onOpenPerson;
  QWidget* _body = nullptr;
  std::string _eventKey;
  QColor _background;
  bool _showsNote = false;
};

class EventDetailMetaCard : public QFrame {
  Q_OBJECT
 public:
  explicit EventDetailMetaCard(const Event& event, QWidget* parent = nullptr);
  void setEvent(const Event& event);

 private:
  QWidget* _body = nullptr;
  std::string _eventKey;
};

struct EventDetailActions {
  bool canManagePersons = false;
  bool canEdit = false;
  bool printing = false;  // a print run goes: the print button is disabled
  std::function<void()> onPrint, onCopy, onManagePersons, onEdit, onDelete;
};

// The app bar's icon buttons in their order; those not offered are left out.
class EventDetailAppBarActions : public QWidget {
  Q_OBJECT
 public:
  explicit EventDetailAppBarActions(EventDetailActions actions, QWidget* parent = nullptr);
  // The print button is disabled while a run goes.
  void setPrinting(bool printing);
  // The tooltips of the buttons shown, in order.
  QStringList tooltips() const;
  QToolButton* button(const QString& tooltip) const;

 private:
  EventDetailActions _actions;
  QList<QToolButton*> _buttons;
};

// A centred "Událost nenalezena", with an error icon and "Zkusit znovu" when `onRetry` is given.
class EventDetailStateView : public QWidget {
  Q_OBJECT
 public:
  explicit EventDetailStateView(std::function<void()> onRetry, QWidget* parent = nullptr);
};
