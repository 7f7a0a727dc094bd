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

QColor eventDetailCardColor(double points, bool dark) {
  if (points >= -0.1 && points <= 0.1) return QColor(dark ? "#1A1F2E" : "#E3F2FD");
  if (points > 0.1) return QColor(dark ? "#2D1515" : "#FFEBEE");
  return QColor(dark ? "#152515" : "#E8F5E9");
}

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

}  // namespace

EventDetailMainCard::EventDetailMainCard(const Event& event, EventAvatarSources sources,
                                         std::function<void(qint64)> onOpenPerson,
                                         EventReactionsBar* reactions, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("EventDetailMainCard"));
  _background = eventDetailCardColor(event.pointsValue(), Theme::instance().isDark());
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, _background);
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  if (event.sNote && !event.sNote->isEmpty()) {
    _showsNote = true;
    auto* label = new QLabel(
        AppLocalizations::pair(QStringLiteral("Poznámka"), QStringLiteral("Note")), this);
    label->setFont(Theme::font(TextStyle::LabelMedium));
    layout->addWidget(label);
    auto* note = new QLabel(*event.sNote, this);
    note->setObjectName(QStringLiteral("note"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    QFont big = Theme::font(TextStyle::TitleLarge);
    big.setBold(true);
    note->setFont(big);
    layout->addWidget(note);
    layout->addWidget(detailDivider(this));
  }
  layout->addWidget(new EventPersonsSummary(event, sources, std::move(onOpenPerson), this));
  layout->addWidget(detailDivider(this));
  if (reactions) {
    reactions->setParent(this);
    layout->addWidget(reactions);
  }
}

EventDetailMetaCard::EventDetailMetaCard(const Event& event, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("EventDetailMetaCard"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* row = new QHBoxLayout(this);
  auto* info = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"person", 18, colors.onSurfaceVariant));
  info->addWidget(icon);
  auto* texts = new QVBoxLayout;
  auto* label =
      new QLabel(AppLocalizations::pair(QStringLiteral("Od"), QStringLiteral("From")), this);
  label->setFont(Theme::font(TextStyle::LabelSmall));
  texts->addWidget(label);
  const QString name = event.sOriginatorName && !event.sOriginatorName->isEmpty()
                           ? *event.sOriginatorName
                           : QStringLiteral("Neznámý");
  auto* value = new QLabel(name, this);
  value->setObjectName(QStringLiteral("originator"));
  value->setTextFormat(Qt::PlainText);
  texts->addWidget(value);
  info->addLayout(texts, 1);
  row->addLayout(info, 1);
  if (event.dtTimeStamp) {
    auto* time = new QHBoxLayout;
    auto* calendar = new QLabel(this);
    calendar->setPixmap(materialIconPixmap(u"calendar_today", 16, colors.onSurfaceVariant));
    time->addWidget(calendar);
    time->addWidget(
        new RelativeTime(event.dtTimeStamp->dateTime(), std::nullopt, std::nullopt, true, this), 1);
    row->addLayout(time, 1);
  }
}

EventDetailAppBarActions::EventDetailAppBarActions(EventDetailActions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
  const ColorScheme& colors = Theme::instance().colors();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto add = [&](const QString& tooltip, const char16_t* icon, std::function<void()> action,
                 bool enabled = true) {
    auto* button = new QToolButton(this);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(makeMaterialIcon(QStringView(icon), colors.onSurface));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    connect(button, &QToolButton::clicked, this, [action] {
      if (action) action();
    });
    row->addWidget(button);
    _buttons << button;
  };
  add(QStringLiteral("Tisknout"), u"print", _actions.onPrint, !_actions.printing);
  add(QStringLiteral("Kopírovat událost"), u"content_copy", _actions.onCopy);
  if (_actions.canEdit && _actions.canManagePersons) {
    add(QStringLiteral("Spravovat osoby"), u"group", _actions.onManagePersons);
  }
  if (_actions.canEdit) {
    add(QStringLiteral("Upravit událost"), u"edit", _actions.onEdit);
    add(QStringLiteral("Smazat událost"), u"delete_outline", _actions.onDelete);
  }
}

QStringList EventDetailAppBarActions::tooltips() const {
  QStringList result;
  for (QToolButton* button : _buttons) result << button->toolTip();
  return result;
}

QToolButton* EventDetailAppBarActions::button(const QString& tooltip) const {
  for (QToolButton* button : _buttons) {
    if (button->toolTip() == tooltip) return button;
  }
  return nullptr;
}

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
    connect(retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
  }
  layout->addStretch(1);
}
