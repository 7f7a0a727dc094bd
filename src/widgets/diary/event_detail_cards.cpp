/*
 * Builds the pieces of the event detail: a coloured card with the note, the persons and the
 * reactions, a card with the originator and the time, the row of action buttons, and the view that
 * stands in when there is no event. Both cards receive events through setEvent, also for their
 * first content. It compares a key with that of the last event and, only when they differ, retires
 * the old body and builds a new one, while the card around it stays. User actions leave through
 * the callbacks given at construction.
 */
#include "widgets/diary/event_detail_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/icons.h"
#include "widgets/common/relative_time.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_persons.h"
#include "widgets/diary/event_reactions_bar.h"

// Values from -0.1 to 0.1 count as zero. In the light theme 0.05 gives the blue "#E3F2FD", 1 the
// red "#FFEBEE" and -1 the green "#E8F5E9", so positive points are the red side.
QColor eventDetailCardColor(double points, bool dark) {
  if (points >= -0.1 && points <= 0.1) return QColor(dark ? "#1A1F2E" : "#E3F2FD");
  if (points > 0.1) return QColor(dark ? "#2D1515" : "#FFEBEE");
  return QColor(dark ? "#152515" : "#E8F5E9");
}

// Both conditions must hold: a tablet held upright and a phone on its side each keep one column.
bool eventDetailUsesTwoColumns(QSizeF windowSize) {
  const AdaptiveBreakpoints breakpoints(windowSize);
  return breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
}

namespace {

QFrame* detailDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  return line;
}

// A replaced part may hold the widget whose signal replaced it: it goes afterwards.
void retireDetailCardPart(QWidget* part) {
  // Null on the first build, when there is nothing to replace yet.
  if (!part) return;
  part->hide();
  part->deleteLater();
}

}  // namespace

EventDetailMainCard::EventDetailMainCard(const Event& event, EventAvatarSources sources,
                                         std::function<void(qint64)> onOpenPerson,
                                         EventReactionsBar* reactions, QWidget* parent)
    : QFrame(parent), _sources(std::move(sources)), _onOpenPerson(std::move(onOpenPerson)) {
  setObjectName(QStringLiteral("EventDetailMainCard"));
  // Without this the widget would not paint the Window colour that setEvent puts in its palette.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(detailDivider(this));
  if (reactions) {
    // Makes the card the parent, and so the owner, of the bar. It sits outside the body, so a new
    // event does not remake it.
    reactions->setParent(this);
    layout->addWidget(reactions);
  }
  // Comes after the divider and the bar are in the layout, as the body is inserted above them at
  // index 0.
  setEvent(event);
}

void EventDetailMainCard::setEvent(const Event& event) {
  // The whole serialised event is the key, so a change in any serialised field remakes the body,
  // even one the card does not show.
  std::string key = event.toJson().dump();
  if (_body && key == _eventKey) return;
  _eventKey = std::move(key);
  _background = eventDetailCardColor(event.pointsValue(), Theme::instance().isDark());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, _background);
  setPalette(palette);
  retireDetailCardPart(_body);
  _body = new QWidget(this);
  auto* layout = new QVBoxLayout(_body);
  layout->setContentsMargins(0, 0, 0, 0);
  _showsNote = event.sNote && !event.sNote->isEmpty();
  if (_showsNote) {
    auto* label = new QLabel(
        AppLocalizations::pair(QStringLiteral("Poznámka"), QStringLiteral("Note")), _body);
    label->setFont(Theme::font(TextStyle::LabelMedium));
    layout->addWidget(label);
    auto* note = new QLabel(*event.sNote, _body);
    note->setObjectName(QStringLiteral("note"));
    // The note is free text; markup typed into it has to appear as written.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    QFont big = Theme::font(TextStyle::TitleLarge);
    big.setBold(true);
    note->setFont(big);
    layout->addWidget(note);
    layout->addWidget(detailDivider(_body));
  }
  layout->addWidget(new EventPersonsSummary(event, _sources, _onOpenPerson, _body));
  // Above the divider and the reactions, which stay.
  static_cast<QVBoxLayout*>(this->layout())->insertWidget(0, _body);
}

EventDetailMetaCard::EventDetailMetaCard(const Event& event, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("EventDetailMetaCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setEvent(event);
}

void EventDetailMetaCard::setEvent(const Event& event) {
  // A missing and an empty name both become the placeholder before the key is made, so going from
  // one to the other does not rebuild the card.
  const QString name = event.sOriginatorName && !event.sOriginatorName->isEmpty()
                           ? *event.sOriginatorName
                           : QStringLiteral("Neznámý");
  // Only what this card shows enters the key: a changed note leaves it alone, a changed name or
  // time rebuilds it.
  std::string key = name.toStdString();
  if (event.dtTimeStamp) key += '\n' + event.dtTimeStamp->toJson().dump();
  if (_body && key == _eventKey) return;
  _eventKey = std::move(key);
  retireDetailCardPart(_body);
  _body = new QWidget(this);
  layout()->addWidget(_body);
  const ColorScheme& colors = Theme::instance().colors();
  auto* row = new QHBoxLayout(_body);
  auto* info = new QHBoxLayout;
  auto* icon = new QLabel(_body);
  icon->setPixmap(materialIconPixmap(u"person", 18, colors.onSurfaceVariant));
  info->addWidget(icon);
  auto* texts = new QVBoxLayout;
  auto* label =
      new QLabel(AppLocalizations::pair(QStringLiteral("Od"), QStringLiteral("From")), _body);
  label->setFont(Theme::font(TextStyle::LabelSmall));
  texts->addWidget(label);
  auto* value = new QLabel(name, _body);
  value->setObjectName(QStringLiteral("originator"));
  value->setTextFormat(Qt::PlainText);
  texts->addWidget(value);
  info->addLayout(texts, 1);
  row->addLayout(info, 1);
  // Without a time the originator takes the whole width; with one, equal stretch factors share the
  // row between them.
  if (event.dtTimeStamp) {
    auto* time = new QHBoxLayout;
    auto* calendar = new QLabel(_body);
    calendar->setPixmap(materialIconPixmap(u"calendar_today", 16, colors.onSurfaceVariant));
    time->addWidget(calendar);
    time->addWidget(
        new RelativeTime(event.dtTimeStamp->dateTime(), std::nullopt, std::nullopt, true, _body),
        1);
    row->addLayout(time, 1);
  }
}

EventDetailAppBarActions::EventDetailAppBarActions(EventDetailActions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
  const ColorScheme& colors = Theme::instance().colors();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Adds one button and records it. The tooltip is also the key by which button() finds it, so
  // tooltips must differ from each other.
  auto add = [&](const QString& tooltip, const char16_t* icon, std::function<void()> action,
                 bool enabled = true) {
    auto* button = new QToolButton(this);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(makeMaterialIcon(QStringView(icon), colors.onSurface));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    // The action is captured by value because the parameter is gone when the click comes; an empty
    // callback leaves a button that does nothing.
    connect(button, &QToolButton::clicked, this, [action] {
      if (action) action();
    });
    row->addWidget(button);
    _buttons << button;
  };
  add(QStringLiteral("Tisknout"), u"print", _actions.onPrint, !_actions.printing);
  add(QStringLiteral("Kopírovat událost"), u"content_copy", _actions.onCopy);
  // Managing persons needs both flags; without canEdit only printing and copying remain.
  if (_actions.canEdit && _actions.canManagePersons) {
    add(QStringLiteral("Spravovat osoby"), u"group", _actions.onManagePersons);
  }
  if (_actions.canEdit) {
    add(QStringLiteral("Upravit událost"), u"edit", _actions.onEdit);
    add(QStringLiteral("Smazat událost"), u"delete_outline", _actions.onDelete);
  }
}

void EventDetailAppBarActions::setPrinting(bool printing) {
  _actions.printing = printing;
  // Found by its tooltip, so this text must stay the same as the one given in the constructor.
  if (QToolButton* print = button(QStringLiteral("Tisknout"))) print->setEnabled(!printing);
}

QStringList EventDetailAppBarActions::tooltips() const {
  QStringList result;
  for (QToolButton* button : _buttons) result << button->toolTip();
  return result;
}

// Returns null for an action that was not added, such as editing when canEdit is false.
QToolButton* EventDetailAppBarActions::button(const QString& tooltip) const {
  for (QToolButton* button : _buttons) {
    if (button->toolTip() == tooltip) return button;
  }
  return nullptr;
}

// An empty callback means there is nothing to try again: the message stands alone, without the
// error icon and the button. The stretches above and below centre the content vertically.
EventDetailStateView::EventDetailStateView(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  if (onRetry) {
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIconPixmap(u"error_outline", 64, QColor("#D32F2F")));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
  }
  layout->addWidget(new QLabel(QStringLiteral("Událost nenalezena"), this), 0, Qt::AlignHCenter);
  if (onRetry) {
    auto* retry = new QPushButton(QStringLiteral("Zkusit znovu"), this);
    // Called without a check because the button exists only for a non-empty callback.
    connect(retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
  }
  layout->addStretch(1);
}
