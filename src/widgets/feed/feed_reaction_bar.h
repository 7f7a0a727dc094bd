#pragma once
// The reactions under an event of the noticeboard: one chip per reaction the server counted, in
// the order of its counts (a reaction given here for the first time comes last; never sorted), the
// user's own highlighted; the react button that opens the picker; the comment button.
//
// Taps go through the entry's EventReactionsController: shown at once, sent one after another,
// the last answer shown; a failure goes back to the chips from before (the guess stays when there
// were none). Offline the chips ignore taps and the react button is disabled ("Offline"); the
// comment button still works.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/event_reactions.h"

class EventReactionsController;
class QHBoxLayout;
class QToolButton;

// The keys that get a chip: counted above 0 and with an emoji, in the order of the counts.
QStringList feedReactionChipKeys(const std::optional<ReactionData>& reactions);
// "🔥" for a count of 1, "🔥 3" for more; empty for a key without an emoji.
QString feedReactionChipText(const QString& key, qint64 count);

class FeedReactionBar : public QWidget {
  Q_OBJECT
 public:
  FeedReactionBar(EventReactionsController* reactions, std::function<void()> onComment,
                  QWidget* parent = nullptr);

  void setOffline(bool offline);
  QStringList chipKeys() const { return _chipKeys; }
  QString chipText(const QString& key) const;
  bool isHighlighted(const QString& key) const;
  QToolButton* chipButton(const QString& key) const { return _chipButtons.value(key); }
  QToolButton* reactButton() const { return _react; }
  QToolButton* commentButton() const { return _comment; }

  // A tap on a chip or a picked type; nothing while offline.
  void handleReaction(const QString& key);
  // Opens the picker "Vyber reakci" and handles the picked key.
  QCoro::Task<void> openPicker();

 signals:
  // The chips were placed anew (data came, a tap, a theme switch): the bar may be of another
  // height.
  void chipsPlaced();

 private:
  void _rebuild();
  void _recolorButtons();

  QPointer<EventReactionsController> _reactions;
  std::function<void()> _onComment;
  bool _offline = false;
  QWidget* _chipArea = nullptr;
  QHBoxLayout* _chips = nullptr;
  QToolButton* _react = nullptr;
  QToolButton* _comment = nullptr;
  QStringList _chipKeys;
  QHash<QString, QToolButton*> _chipButtons;
};
