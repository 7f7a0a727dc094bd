/*
 * Swaps Qt's own translation catalogue when the application's language changes. One function-local
 * state remembers the language last asked for and owns the installed translator;
 * applyToolkitTranslations changes it and toolkitTranslationsLanguage reads it.
 */
#include "l10n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>
#include <memory>

namespace {

struct ToolkitCatalogue {
  QString language;  // the language asked for last, "" before the first call
  std::unique_ptr<QTranslator> translator;
};

ToolkitCatalogue& toolkitCatalogue() {
  static ToolkitCatalogue catalogue;
  return catalogue;
}

}  // namespace

bool applyToolkitTranslations(const QString& localeName) {
  if (!QCoreApplication::instance()) return false;
  ToolkitCatalogue& current = toolkitCatalogue();
  // Only the part before the underscore counts, so "cs_CZ" and "cs" both give "cs".
  const QString language = QLocale(localeName).name().section(u'_', 0, 0);
  // A repeated request is answered from the state: a language whose catalogue failed to load
  // returns false again, without another attempt or warning.
  if (language == current.language) return language == QStringLiteral("en") || current.translator;
  current.language = language;
  // The old translator is taken out of the application before it is destroyed, since the
  // application holds only a bare pointer to it.
  if (current.translator) {
    QCoreApplication::removeTranslator(current.translator.get());
    current.translator.reset();
  }
  if (language == QStringLiteral("en")) return true;
  // "qt_<language>" gathers the catalogues of the toolkit's modules (base, multimedia, ...).
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qt_") + language, folder)) {
    qWarning().noquote() << "No toolkit translations for" << language << "in" << folder;
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  current.translator = std::move(translator);
  return true;
}

QString toolkitTranslationsLanguage() {
  const ToolkitCatalogue& current = toolkitCatalogue();
  return current.translator ? current.language : QString();
}
