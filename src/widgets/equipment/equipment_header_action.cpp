/*
 * Draws a header button's icon and texts from the strings kept since construction, once in the
 * constructor and again at each change: the theme's signal leads to _redraw, a LanguageChange
 * event to _retranslate.
 */
#include "widgets/equipment/equipment_header_action.h"

#include <QEvent>

#include "l10n/app_localizations.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

EquipmentHeaderAction::EquipmentHeaderAction(const QString& objectName, const QString& icon,
                                             const QString& cs, const QString& en, QWidget* parent)
    : QToolButton(parent), _iconName(icon), _cs(cs), _en(en) {
  setObjectName(objectName);
  setAutoRaise(true);
  setButtonKind(this, ButtonKind::icon);
  _redraw();
  _retranslate();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _redraw(); });
}

void EquipmentHeaderAction::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  // The base class gets the event in either case, the language change included, so its own
  // handling of changes goes on.
  QToolButton::changeEvent(event);
}

void EquipmentHeaderAction::_redraw() {
  setIcon(makeMaterialIcon(_iconName,
                           buttonContentColor(ButtonKind::icon, Theme::instance().colors())));
}

void EquipmentHeaderAction::_retranslate() {
  const QString name = AppLocalizations::pair(_cs, _en);
  setToolTip(name);
  setAccessibleName(name);
}
