/*
 * Shows a row of reaction chips with a react and a comment button beside it, and keeps the chips
 * in step with an EventReactionsController. Input flows one way: a clicked chip or a picked key
 * reaches handleReaction, which only calls tap on the controller, and the chips change when its
 * changed signal runs _rebuild. _rebuild drops the old chips and makes new ones from the
 * controller's current data, so _chipKeys and _chipButtons are replaced together. A theme switch
 * and setOffline also end in _rebuild, and the constructor uses setOffline for the first fill.
 */
#include "widgets/feed/feed_reaction_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "services/diary/event_reactions_controller.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_reactions_bar.h"

QStringList feedReactionChipKeys(const std::optional<ReactionData>& reactions) {
  QStringList keys;
  if (!reactions) return keys;
  for (const ReactionCount& count : reactions->counts) {
    // A repeated type is skipped: _chipButtons holds one button per key, so a second chip would
    // push the first out of the hash and _rebuild could no longer remove it.
    if (count.count > 0 && reactionEmoji(count.type) && !keys.contains(count.type))
      keys << count.type;
  }
  return keys;
}

QString feedReactionChipText(const QString& key, qint64 count) {
  const std::optional<QString> emoji = reactionEmoji(key);
  if (!emoji) return {};
  return count > 1 ? *emoji + u' ' + QString::number(count) : *emoji;
}

FeedReactionBar::FeedReactionBar(EventReactionsController* reactions,
                                 std::function<void()> onComment, QWidget* parent)
    : QWidget(parent), _reactions(reactions), _onComment(std::move(onComment)) {
  setObjectName(QStringLiteral("FeedReactionBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  _chipArea = new QWidget(this);
  _chips = new QHBoxLayout(_chipArea);
  _chips->setContentsMargins(0, 0, 0, 0);
  _chips->setSpacing(4);
  row->addWidget(_chipArea, 1);
  _react = new QToolButton(this);
  _react->setObjectName(QStringLiteral("reactButton"));
  _react->setIconSize(QSize(22, 22));
  _react->setAutoRaise(true);
  // A clicked slot cannot wait for the picker, so the coroutine is handed to spawn.
  connect(_react, &QToolButton::clicked, this,
          [this] { spawn(openPicker(), QStringLiteral("FeedReactionBar.picker")); });
  row->addWidget(_react);
  _comment = new QToolButton(this);
  _comment->setObjectName(QStringLiteral("commentButton"));
  _comment->setAccessibleName(QStringLiteral("Komentovat"));
  _comment->setIconSize(QSize(22, 22));
  _comment->setAutoRaise(true);
  connect(_comment, &QToolButton::clicked, this, [this] {
    if (_onComment) _onComment();
  });
  row->addWidget(_comment);
  if (_reactions) {
    connect(_reactions, &EventReactionsController::changed, this, [this] { _rebuild(); });
  }
  _recolorButtons();
  // The icons and the chips' colours are the scheme's: a theme switch draws them again.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _recolorButtons();
    _rebuild();
  });
  // Comes last because it touches _react and runs _rebuild, which needs _chipArea and _chips; it
  // also gives the react button its first tooltip and accessible name.
  setOffline(false);
}

void FeedReactionBar::_recolorButtons() {
  const ColorScheme& colors = Theme::instance().colors();
  _react->setIcon(makeMaterialIcon(u"add_reaction", colors.onSurfaceVariant));
  _comment->setIcon(makeMaterialIcon(u"chat_bubble_outline", colors.onSurfaceVariant));
}

void FeedReactionBar::setOffline(bool offline) {
  _offline = offline;
  _react->setEnabled(!offline);
  const QString tip = offline ? QStringLiteral("Offline") : QStringLiteral("Reagovat");
  _react->setToolTip(tip);
  _react->setAccessibleName(tip);
  _rebuild();
}

QString FeedReactionBar::chipText(const QString& key) const {
  const QToolButton* chip = _chipButtons.value(key);
  return chip ? chip->text() : QString();
}

bool FeedReactionBar::isHighlighted(const QString& key) const {
  return _reactions && _reactions->reactions() && _reactions->reactions()->myType == key;
}

void FeedReactionBar::handleReaction(const QString& key) {
  if (_offline || !_reactions) return;
  _reactions->tap(key);
}

QCoro::Task<void> FeedReactionBar::openPicker() {
  if (_offline || !_reactions) co_return;
  // The bar can be destroyed while the picker is open; the QPointer then reads null and the
  // coroutine ends without touching a member.
  QPointer<FeedReactionBar> self(this);
  const std::optional<QString> mine =
      _reactions->reactions() ? _reactions->reactions()->myType : std::nullopt;
  const std::optional<QString> picked = co_await showReactionPicker(this, mine);
  if (!self || !picked) co_return;
  // Goes through handleReaction so that _offline and _reactions are checked again: both may have
  // changed during the wait.
  handleReaction(*picked);
}

void FeedReactionBar::_rebuild() {
  // A chip may be the sender of the tap that led here: deleted once its signal has returned.
  for (QToolButton* chip : std::as_const(_chipButtons)) {
    // Layouts leave hidden widgets out, so the old chips take no room beside the new ones until
    // they are deleted.
    chip->hide();
    chip->deleteLater();
  }
  _chipButtons.clear();
  const std::optional<ReactionData> data =
      _reactions ? _reactions->reactions() : std::optional<ReactionData>();
  _chipKeys = feedReactionChipKeys(data);
  const ColorScheme& colors = Theme::instance().colors();
  // Without data there are no keys, so the body, which dereferences data, runs only when data is
  // set.
  for (const QString& key : std::as_const(_chipKeys)) {
    const qint64 count = reactionCountOf(data->counts, key).value_or(0);
    auto* chip = new QToolButton(_chipArea);
    chip->setObjectName(QStringLiteral("reactionChip"));
    chip->setText(feedReactionChipText(key, count));
    chip->setAccessibleName(chip->text());
    const bool mine = data->myType == key;
    chip->setStyleSheet(
        mine ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; "
                              "border-radius: 14px; padding: 4px 8px; font-size: 14pt; }")
                   .arg(Theme::css(colors.primaryContainer), Theme::css(colors.primary))
             : QStringLiteral("QToolButton { background: %1; border: none; border-radius: 14px; "
                              "padding: 4px 8px; font-size: 14pt; }")
                   .arg(Theme::css(colors.surfaceContainerHighest)));
    // key is captured by value, as _chipKeys is replaced on the next rebuild.
    connect(chip, &QToolButton::clicked, this, [this, key] { handleReaction(key); });
    _chips->addWidget(chip);
    _chipButtons.insert(key, chip);
  }
  emit chipsPlaced();
}
