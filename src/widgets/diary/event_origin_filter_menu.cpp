/*
 * A tool button offers three origin filters in a popup menu and paints a letter badge over its own
 * icon. Picking an entry only calls the callback; the badge and the checked entry follow when
 * setCurrent() is called. Changes of filter, language or palette all go through one rebuild,
 * because the texts and coloured icons are fixed when the menu entries are made.
 */
#include "widgets/diary/event_origin_filter_menu.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

EventOriginFilterMenu::EventOriginFilterMenu(EventOriginFilter current,
                                             std::function<void(EventOriginFilter)> onSelected,
                                             QString allIcon, QWidget* parent)
    : QToolButton(parent),
      _current(current),
      _onSelected(std::move(onSelected)),
      _allIcon(std::move(allIcon)) {
  setObjectName(QStringLiteral("eventOriginFilterMenu"));
  setAutoRaise(true);
  setIconSize(QSize(24, 24));
  setFixedSize(40, 40);
  // A press opens the menu at once; the button has no click action of its own.
  setPopupMode(QToolButton::InstantPopup);
  _menu = new QMenu(this);
  setMenu(_menu);
  _rebuildMenu();
}

void EventOriginFilterMenu::setCurrent(EventOriginFilter current) {
  _current = current;
  _rebuildMenu();
  // The badge is painted from _current, so the button needs a repaint besides the new menu.
  update();
}

// The filter for all gives an empty text, which paintEvent() takes as the sign to draw no badge.
QString EventOriginFilterMenu::badgeText() const {
  switch (_current) {
    case EventOriginFilter::users:
      return QStringLiteral("U");
    case EventOriginFilter::system:
      return QStringLiteral("S");
    case EventOriginFilter::all:
      break;
  }
  return {};
}

void EventOriginFilterMenu::_rebuildMenu() {
  const auto& colors = Theme::instance().colors();
  setIcon(makeMaterialIcon(u"filter_list", colors.onSurfaceVariant));
  const QString tip =
      AppLocalizations::pair(QStringLiteral("Filtrovat události"), QStringLiteral("Filter events"));
  setToolTip(tip);
  setAccessibleName(tip);
  // QMenu::clear() deletes the actions the menu owns and their connections with them, so repeated
  // rebuilds do not pile up entries or call the callback twice.
  _menu->clear();
  struct Entry {
    EventOriginFilter value;
    QString icon;
    QString text;
  };
  const Entry entries[] = {
      {EventOriginFilter::all, _allIcon,
       AppLocalizations::pair(QStringLiteral("Vše"), QStringLiteral("All"))},
      {EventOriginFilter::users, QStringLiteral("people"),
       AppLocalizations::pair(QStringLiteral("Od uživatelů"), QStringLiteral("From users"))},
      {EventOriginFilter::system, QStringLiteral("settings_suggest"),
       AppLocalizations::pair(QStringLiteral("Od systému"), QStringLiteral("From system"))},
  };
  for (const Entry& entry : entries) {
    QAction* action = _menu->addAction(makeMaterialIcon(entry.icon, colors.onSurface), entry.text);
    action->setCheckable(true);
    // No action group ties the entries together: the single checked one comes from comparing each
    // value with _current.
    action->setChecked(entry.value == _current);
    action->setData(EventOriginFilterX::name(entry.value));
    // Copied for the lambda, since the entries array ends with this method while the action lives
    // on.
    const EventOriginFilter value = entry.value;
    connect(action, &QAction::triggered, this, [this, value] {
      if (_onSelected) _onSelected(value);
    });
    if (entry.value == _current) _menu->setActiveAction(action);
  }
  // With icons in the menu the style shows no check mark: the current filter is the one in the
  // primary colour and bold.
  _menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"
                                      " QMenu::icon { padding-left: 12px; }"
                                      " QMenu::item:checked { color: %1; font-weight: bold; }")
                           .arg(Theme::css(colors.primary)));
}

void EventOriginFilterMenu::paintEvent(QPaintEvent* event) {
  // The base class paints first so that the badge lies on top of the icon.
  QToolButton::paintEvent(event);
  const QString badge = badgeText();
  if (badge.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& colors = Theme::instance().colors();
  // In the 40 pixel wide button the dot spans 22 to 36 across and 4 to 18 down, the upper right
  // corner.
  const QRectF dot(width() - 18, 4, 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(colors.primary);
  p.drawEllipse(dot);
  QFont font = Theme::font(TextStyle::LabelSmall);
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colors.onPrimary);
  p.drawText(dot, Qt::AlignCenter, badge);
}

void EventOriginFilterMenu::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
    _rebuildMenu();
  }
  QToolButton::changeEvent(event);
}
