#pragma once
// The dashboard's block of the latest diary events: the title "Nedávné události", then one card
// per event painted by the events list's row delegate (texts in the user's language), or one card
// with a spinner and "Načítají se události..." while a sync runs, else "Žádné události". It
// fetches nothing: the dashboard gives it the events, the loading flag and the reaction counts it
// has gathered, and after each frame in which the block was updated the shown callback receives
// the events, so the dashboard can fetch what is missing.

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/diary/event.h"
#include "models/diary/event_reactions.h"
#include "widgets/diary/event_avatar.h"

class EventRowDelegate;
class EventRowsModel;
class QLabel;
class QListView;
class ProgressRing;

class DashboardRecentEvents : public QWidget {
  Q_OBJECT
 public:
  using Shown = std::function<void(const QList<std::shared_ptr<Event>>& events)>;
  using Open = std::function<void(std::shared_ptr<Event> event)>;

  DashboardRecentEvents(EventAvatarSources sources, Shown onShown, Open onOpen,
                        QWidget* parent = nullptr);

  void setState(QList<std::shared_ptr<Event>> events, bool loading,
                QHash<qint64, ReactionCounts> reactionCounts);

  // Made with the first events shown: none before.
  QListView* listView() const { return _list; }
  // The text of the empty card while it is shown, else empty.
  QString emptyText() const;
  bool showsSpinner() const;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _retranslate();
  void _fitList();
  void _makeList();

  EventAvatarSources _sources;
  Shown _onShown;
  Open _onOpen;
  QList<std::shared_ptr<Event>> _events;
  bool _loading = false;
  QLabel* _title = nullptr;
  EventRowsModel* _model = nullptr;
  EventRowDelegate* _delegate = nullptr;
  QListView* _list = nullptr;
  QWidget* _emptyCard = nullptr;
  ProgressRing* _spinner = nullptr;
  QLabel* _emptyLabel = nullptr;
};
