/*
 * Shows an event's reactions as a row of chips and lets the user choose one from a dialog.
 * setReactions() stores the data and rebuilds the chips; a clicked chip or a picked type goes out
 * through the tap callback, and the stored reactions stay as they are. The owner therefore has to
 * call setReactions() again before the bar shows a new state. The picker runs as a coroutine,
 * started from the button or a chip's context menu, and may finish after the bar is gone.
 */
#include "widgets/diary/event_reactions_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

QStringList reactionChipKeys(const std::optional<ReactionData>& reactions) {
  QStringList keys;
  if (!reactions) return keys;
  for (const EventReactionType& type : eventReactionTypes()) {
    // A type qualifies when a count exists for it, whatever its size; the user's own type
    // qualifies even without one.
    if (reactionCountOf(reactions->counts, type.key) || reactions->myType == type.key) {
      keys << type.key;
    }
  }
  return keys;
}

EventReactionsBar::EventReactionsBar(std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("EventReactionsBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* progress = new QProgressBar(this);
  // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedHeight(4);
  _progress = progress;
  layout->addWidget(_progress, 1);
  _chips = new QHBoxLayout;
  _chips->setSpacing(6);
  layout->addLayout(_chips);
  layout->addStretch(1);
  _picker = new QToolButton(this);
  _picker->setObjectName(QStringLiteral("reactionPickerButton"));
  _picker->setAutoRaise(true);
  _picker->setToolTip(QStringLiteral("Vyber reakci"));
  _picker->setAccessibleName(QStringLiteral("Vyber reakci"));
  connect(_picker, &QToolButton::clicked, this,
          [this] { spawn(openPicker(), QStringLiteral("EventReactionsBar.picker")); });
  layout->addWidget(_picker);
  // _rebuild() uses the progress bar, the chip layout and the picker button, so all three must
  // exist by now.
  _rebuild();
}

void EventReactionsBar::setReactions(const std::optional<ReactionData>& reactions, bool loading) {
  _reactions = reactions;
  _loading = loading;
  _rebuild();
}

QString EventReactionsBar::chipText(const QString& key) const { return _chipTexts.value(key); }

void EventReactionsBar::_rebuild() {
  while (QLayoutItem* item = _chips->takeAt(0)) {
    // A chip may be the one whose click is being handled: out of sight now, deleted after.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete the
    // widget it held.
    delete item;
  }
  _chipKeys.clear();
  _chipTexts.clear();
  const ColorScheme& colors = Theme::instance().colors();
  // Loading again with reactions already at hand keeps the chips; the progress bar replaces them
  // only when there is nothing to show yet.
  const bool onlyProgress = _loading && !_reactions;
  _progress->setVisible(onlyProgress);
  _picker->setVisible(!onlyProgress);
  const bool mine = _reactions && _reactions->myType;
  _picker->setIcon(makeMaterialIcon(mine ? u"edit" : u"add_reaction", colors.onSurfaceVariant));
  if (onlyProgress) return;
  // Without reactions the key list is empty, so the loop body may dereference _reactions.
  for (const QString& key : reactionChipKeys(_reactions)) {
    // A missing or zero count leaves the emoji alone; a count of 3 gives the emoji, a space and 3.
    const qint64 count = reactionCountOf(_reactions->counts, key).value_or(0);
    const bool own = _reactions->myType == key;
    const QString text =
        *reactionEmoji(key) + (count > 0 ? u' ' + QString::number(count) : QString());
    auto* chip = new QPushButton(text, this);
    chip->setObjectName(QStringLiteral("reactionChip"));
    chip->setAccessibleName(key);
    chip->setCheckable(false);
    chip->setStyleSheet(
        own ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %2; "
                             "font-weight: bold; border-radius: 14px; padding: 2px 10px; }")
                  .arg(Theme::css(Theme::withOpacity(colors.primary, 0.12)),
                       Theme::css(colors.primary))
            : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; "
                             "color: %2; border-radius: 14px; padding: 2px 10px; }")
                  .arg(Theme::css(colors.outlineVariant), Theme::css(colors.grey600)));
    // The lambda keeps its own copy of the key, as the loop variable is gone by the time of a
    // click.
    connect(chip, &QPushButton::clicked, this, [this, key] {
      if (_onTap) _onTap(key);
    });
    // A press held on a chip opens the picker, as the button does.
    chip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chip, &QWidget::customContextMenuRequested, this,
            [this] { spawn(openPicker(), QStringLiteral("EventReactionsBar.picker")); });
    _chips->addWidget(chip);
    _chipKeys << key;
    _chipTexts.insert(key, text);
  }
}

QCoro::Task<void> EventReactionsBar::openPicker() {
  // The bar can be destroyed while the dialog is open, so self is tested before a member is read
  // after the wait.
  QPointer<EventReactionsBar> self(this);
  const std::optional<QString> mine = _reactions ? _reactions->myType : std::nullopt;
  const std::optional<QString> picked = co_await showReactionPicker(this, mine);
  if (!self || !picked || !_onTap) co_return;
  _onTap(*picked);
}

QCoro::Task<std::optional<QString>> showReactionPicker(QWidget* context,
                                                       std::optional<QString> myType) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("ReactionPicker"));
  dialog->setTitle(QStringLiteral("Vyber reakci"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* grid = new QGridLayout;
  QPointer<DialogOverlay> guard(dialog);
  int index = 0;
  for (const EventReactionType& type : eventReactionTypes()) {
    // The buttons start without a parent; Qt gives them one when the grid joins the dialog's
    // layout.
    auto* item = new QPushButton(type.emoji + u'\n' + type.label);
    item->setObjectName(QStringLiteral("reactionPickerItem"));
    item->setAccessibleName(type.label);
    const bool own = myType == type.key;
    item->setStyleSheet(
        own ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %2; "
                             "font-weight: bold; border-radius: 12px; padding: 6px; }")
                  .arg(Theme::css(colors.primaryContainer), Theme::css(colors.primary))
            : QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 6px; }"));
    const QString key = type.key;
    // The key becomes the dialog's answer as a QVariant and is read back with toString() after the
    // wait.
    QObject::connect(item, &QPushButton::clicked, dialog, [guard, key] {
      if (guard) guard->finish(key);
    });
    // Four items to a row: index 5 lands in row 1, column 1, both counted from 0.
    grid->addWidget(item, index / 4, index % 4);
    ++index;
  }
  dialog->body()->addLayout(grid);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}
