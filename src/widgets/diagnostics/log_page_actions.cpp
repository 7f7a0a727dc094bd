#include "widgets/diagnostics/log_page_actions.h"

#include <QToolButton>

#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

QToolButton* logPageAction(const QString& tooltip, const QString& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setProperty("keepsLanguage", true);
  const auto paint = [button, icon] {
    button->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onSurface));
  };
  paint();
  QObject::connect(&Theme::instance(), &Theme::changed, button, paint);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

LogPageActions addLogPageActions(CollapsibleHeaderScaffold* scaffold, QWidget* parent) {
  LogPageActions actions;
  actions.report = logPageAction(QStringLiteral("Odeslat jako hlášení problému"),
                                 QStringLiteral("report"), parent);
  actions.copy = logPageAction(QStringLiteral("Kopírovat vše"), QStringLiteral("copy_all"), parent);
  actions.clear = logPageAction(QStringLiteral("Smazat log"), QStringLiteral("delete"), parent);
  actions.refresh = logPageAction(QStringLiteral("Obnovit"), QStringLiteral("refresh"), parent);
  scaffold->setActions({actions.report, actions.copy, actions.clear, actions.refresh});
  return actions;
}
