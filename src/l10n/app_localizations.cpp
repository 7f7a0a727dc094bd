/*
 * Keeps one process-wide pointer to the active Czech or English text object and swaps it at run
 * time. A requested locale is checked by the delegate, replaced by Czech when unsupported,
 * resolved to one of two instances built on first use, and stored. The toolkit's translations are
 * applied on every switch call, but a LanguageChange event is posted only if the pointer moved.
 * Readers reach the same pointer through of().
 */
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

#include "l10n/plural_rules.h"
#include "l10n/toolkit_translations.h"

namespace {

const AppLocalizationsCs& czech() {
  static const AppLocalizationsCs instance;
  return instance;
}

const AppLocalizationsEn& english() {
  static const AppLocalizationsEn instance;
  return instance;
}

const AppLocalizations*& active() {
  // Returned by reference so that setLocale can overwrite it. As a function-local static it is set
  // on first use, so of() works even before any setLocale call.
  static const AppLocalizations* current = &czech();
  return current;
}

}  // namespace

const AppLocalizationsDelegate AppLocalizations::delegate{};

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const {
  // QLocale already maps deprecated language codes onto their current ones.
  const QLocale::Language language = locale.language();
  return language == QLocale::Czech || language == QLocale::English;
}

const AppLocalizations& AppLocalizationsDelegate::load(const QLocale& locale) const {
  return lookupAppLocalizations(locale);
}

const AppLocalizations& lookupAppLocalizations(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Czech:
      return czech();
    case QLocale::English:
      return english();
    default:
      break;
  }
  // setLocale never gets here, because it replaces an unsupported locale before loading; direct
  // callers check isSupported first or handle the exception.
  throw std::invalid_argument(
      QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\".")
          .arg(locale.name())
          .toStdString());
}

QList<QLocale> AppLocalizations::supportedLocales() {
  // The order matters: setLocale takes front() as its fallback.
  return {QLocale(QLocale::Czech), QLocale(QLocale::English)};
}

const AppLocalizations& AppLocalizations::of() { return *active(); }

bool AppLocalizations::setLocale(const QLocale& locale) {
  const QLocale chosen = delegate.isSupported(locale) ? locale : supportedLocales().front();
  const AppLocalizations* next = &delegate.load(chosen);
  // Compared before the pointer is overwritten. Both en_US and en_GB resolve to the same English
  // instance, so moving between them is no change and posts nothing.
  const bool changed = next != active();
  active() = next;
  // The toolkit's texts follow the application's own, also on the first call, when the language
  // stays the default Czech.
  applyToolkitTranslations(next->localeName());
  if (!changed) return false;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Posted, not sent: a widget that switches the language from its own handler is not re-entered,
    // and every widget retranslates once the current event is done.
    QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
  }
  return true;
}

bool AppLocalizations::setLocale(const QString& localeName) {
  return setLocale(QLocale(localeName));
}

namespace {
AppLocalizations::PairObserver gPairObserver = nullptr;
}  // namespace

void AppLocalizations::setPairObserver(PairObserver observer) { gPairObserver = observer; }

QString AppLocalizations::pair(const QString& cs, const QString& en) {
  // The observer gets both texts before the choice is made, whichever language is active.
  if (gPairObserver) gPairObserver(cs, en);
  return of().isEnglish() ? en : cs;
}

bool AppLocalizations::isEnglish() const { return dynamic_cast<const AppLocalizationsEn*>(this); }

QString AppLocalizations::plural(qint64 n, const QString& one, const QString& few,
                                 const QString& other) const {
  switch (pluralCategory(_localeName, n)) {
    case PluralCategory::one:
      return one;
    case PluralCategory::few:
      return few;
    case PluralCategory::other:
      break;
  }
  return other;
}
