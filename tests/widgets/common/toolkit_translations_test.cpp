// The toolkit's own controls speak the application's language and follow a live switch: the
// context menu of a text field.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "l10n/app_localizations.h"
#include "l10n/toolkit_translations.h"

namespace {

// The texts of the field's standard context menu, without accelerators and shortcuts.
QStringList contextMenuTexts(QLineEdit& field) {
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    texts << action->text().section(u'\t', 0, 0).remove(u'&');
  }
  return texts;
}

TEST(ToolkitTranslations, TextFieldMenuFollowsTheLanguage) {
  QLineEdit field;
  field.setText(QStringLiteral("Tábor"));
  field.selectAll();

  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(toolkitTranslationsLanguage(), QStringLiteral("cs"));
  EXPECT_TRUE(contextMenuTexts(field).contains(QStringLiteral("Kopírovat")))
      << contextMenuTexts(field).join(u',').toStdString();

  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(toolkitTranslationsLanguage(), QString());
  EXPECT_TRUE(contextMenuTexts(field).contains(QStringLiteral("Copy")));

  AppLocalizations::setLocale(QStringLiteral("cs_CZ"));
  EXPECT_TRUE(contextMenuTexts(field).contains(QStringLiteral("Kopírovat")));
}

}  // namespace
