#pragma once
// One poll in the social feed, and the only place where users vote: one button per option until
// the user has voted or the poll is closed, then the results with percentages and bars. Managers
// can delete the poll from the header menu.
//
// The card holds its feed entry; after a successful vote the entry holds the voted poll (the
// server's counts for every option) and `updated` is called with it; `deleted` is called once the
// server deleted the poll. Neither is called after a failure. Closed during a request, the card is
// touched no more.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <functional>

#include "models/diary/feed_item.h"

class ApiService;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class FeedPollCard : public QFrame {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    std::function<bool()> isManager;
    // Asks "Smazat anketu?"; by default the confirm dialog over the card. None: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context)> confirmDelete;
  };

  FeedPollCard(PollFeedItem item, std::function<void(const PollFeedItem&)> updated,
               std::function<void()> deleted, Services services, QWidget* parent = nullptr);

  const PollFeedItem& item() const { return _item; }
  bool isVoting() const { return _voting; }
  // Whether the results are shown: the user voted or the poll is closed.
  bool showsResults() const;

  QList<QPushButton*> optionButtons() const { return _optionButtons; }
  // One "<p> %" label per option while the results are shown.
  QList<QLabel*> percentLabels() const { return _percentLabels; }
  // The option ids marked as the user's choice in the results.
  QList<qint64> markedOptions() const { return _marked; }
  QToolButton* menuButton() const { return _menu; }

  QCoro::Task<void> vote(qint64 optionId);
  QCoro::Task<void> deletePoll();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  PollFeedItem _item;
  std::function<void(const PollFeedItem&)> _updated;
  std::function<void()> _deleted;
  Services _services;
  bool _voting = false;

  QLabel* _icon = nullptr;
  QLabel* _label = nullptr;
  QWidget* _closedChip = nullptr;
  QLabel* _author = nullptr;
  QToolButton* _menu = nullptr;
  QLabel* _question = nullptr;
  QVBoxLayout* _body = nullptr;
  QList<QPushButton*> _optionButtons;
  QList<QLabel*> _percentLabels;
  QList<qint64> _marked;
};
