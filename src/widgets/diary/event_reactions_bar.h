#pragma once
// The reactions of an event as chips (emoji and count, the user's own highlighted) with the button
// that opens the picker, and the picker dialog "Vyber reakci" with all eight types. A tap on a chip
// or a picked type runs the tap action with its key; the bar shows whatever its owner sets (the
// owner keeps an EventReactionsController, which shows a tap at once).

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/event_reactions.h"

class QHBoxLayout;
class QToolButton;

class EventReactionsBar : public QWidget {
  Q_OBJECT
 public:
  explicit EventReactionsBar(std::function<void(const QString& key)> onTap,
                             QWidget* parent = nullptr);

  void setReactions(const std::optional<ReactionData>& reactions, bool loading);
  // The keys that have a chip, in display order.
  QStringList chipKeys() const { return _chipKeys; }
  // The text of a chip ("❤️ 1", "😮" without count), empty when it has none.
  QString chipText(const QString& key) const;
  QToolButton* pickerButton() const { return _picker; }
  // Opens the picker and runs the tap action with the picked key.
  QCoro::Task<void> openPicker();

 private:
  void _rebuild();

  std::function<void(const QString&)> _onTap;
  std::optional<ReactionData> _reactions;
  bool _loading = false;
  QHBoxLayout* _chips = nullptr;
  QToolButton* _picker = nullptr;
  QWidget* _progress = nullptr;
  QStringList _chipKeys;
  QHash<QString, QString> _chipTexts;
};

// The keys that get a chip: the table's types, in its order, that are counted or are the user's.
QStringList reactionChipKeys(const std::optional<ReactionData>& reactions);

// Shows the picker over `context`; the picked key, none when dismissed.
QCoro::Task<std::optional<QString>> showReactionPicker(QWidget* context,
                                                       std::optional<QString> myType);
