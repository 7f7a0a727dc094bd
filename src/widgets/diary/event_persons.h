#pragma once
// The persons of an event: the sheet that manages them on the server (add campers, remove persons
// other than the primary one, set or clear each person's own points), and the read-only summary of
// the event detail's main card.
//
// The sheet's state and rules are EventPersonManagement's; the sheet shows it. Its save hands the
// result to the opener's action (which answers success): success closes the sheet with true,
// failure leaves everything typed as it was. Closing the sheet while the save runs stays possible;
// the opener still gets the save's outcome. The sheet's texts are fixed Czech, the summary's
// follow the language.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "services/diary/event_changes.h"
#include "widgets/diary/event_avatar.h"

class EventChangeActionRun;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

using EventPersonManagementAction =
    std::function<QCoro::Task<bool>(EventPersonManagementResult result)>;

class EventPersonManagementSheet : public QWidget {
  Q_OBJECT
 public:
  EventPersonManagementSheet(QList<EventPerson> persons, QList<Camper> campers,
                             EventPersonManagementAction onSave, QWidget* parent = nullptr);

  EventPersonManagement& state() { return _state; }
  QLineEdit* searchField() const { return _search; }
  // The points field of a listed person, or null.
  QLineEdit* pointsField(qint64 personId) const;
  QPushButton* saveButton() const { return _save; }
  // The texts of the rows as shown, in order (for keyboard users' screen readers and tests).
  QStringList assignedNames() const;
  QStringList addedNames() const;
  QStringList candidateNames() const;
  // The grey line when there is no candidate, else empty.
  QString noCandidateText() const;
  const std::shared_ptr<EventChangeActionRun>& run() const { return _run; }

  void addCamper(qint64 id);
  void removePerson(qint64 id);
  void cancelAddition(qint64 id);
  void save();

 private:
  void _rebuildPersons();
  void _rebuildCandidates();
  QLineEdit* _pointsField(qint64 id, QWidget* parent);

  EventPersonManagement _state;
  EventPersonManagementAction _onSave;
  std::shared_ptr<EventChangeActionRun> _run;
  QVBoxLayout* _persons = nullptr;
  QVBoxLayout* _candidates = nullptr;
  QLineEdit* _search = nullptr;
  QPushButton* _save = nullptr;
  QLabel* _noCandidate = nullptr;
  QStringList _assignedNames;
  QStringList _addedNames;
  QStringList _candidateNames;
  QHash<qint64, QLineEdit*> _fields;
};

// True when the sheet closed after a successful save; false when it was closed or dismissed
// before a save started. Closed while the save runs: the save's outcome.
QCoro::Task<bool> showEventPersonManagementSheet(QWidget* context, QList<EventPerson> persons,
                                                 QList<Camper> campers,
                                                 EventPersonManagementAction onSave);

// A round avatar of a person: the picture at `imagePath` (through AvatarImages) or the initials
// of `name` on grey.
class EventPersonAvatar : public QWidget {
  Q_OBJECT
 public:
  EventPersonAvatar(std::optional<QString> imagePath, QString name, int radius,
                    AvatarImages* images, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QString> _path;
  QString _name;
  int _radius;
  QPointer<AvatarImages> _images;
};

// The persons block of the event detail: up to five person rows (all when expanded) with a row
// that expands and collapses the rest; an event without persons shows its primary person alone.
class EventPersonsSummary : public QWidget {
  Q_OBJECT
 public:
  EventPersonsSummary(Event event, EventAvatarSources sources,
                      std::function<void(qint64 personId)> onOpen, QWidget* parent = nullptr);
  bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded);
  // The names of the person rows shown.
  QStringList shownNames() const { return _shownNames; }
  // The overflow row's text ("+ 2 dalších", "Sbalit seznam"), empty without one.
  QString overflowText() const { return _overflowText; }
  int overflowAvatarCount() const { return _overflowAvatars; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  Event _event;
  EventAvatarSources _sources;
  std::function<void(qint64)> _onOpen;
  bool _expanded = false;
  QWidget* _content = nullptr;
  QStringList _shownNames;
  QString _overflowText;
  int _overflowAvatars = 0;
};
