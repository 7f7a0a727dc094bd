/*
 * Turns a locale name and a whole count into a plural category: the name is cut down to its
 * language, the count to its magnitude, and the Czech or English rule then decides.
 */
#include "l10n/plural_rules.h"

namespace {

QStringView languageOf(QStringView localeName) {
  // Stops at the first non-letter, so "cs_CZ" gives "cs"; an empty name gives an empty view, which
  // matches no rule and ends as "other".
  qsizetype end = 0;
  while (end < localeName.size() && localeName[end].isLetter()) ++end;
  return localeName.left(end);
}

}  // namespace

PluralCategory pluralCategory(QStringView localeName, qint64 n) {
  // The magnitude decides; qint64's minimum has no positive twin but is "other" in every rule
  // anyway.
  const quint64 i = n < 0 ? quint64(0) - quint64(n) : quint64(n);
  const QStringView language = languageOf(localeName);
  if (language.compare(u"cs", Qt::CaseInsensitive) == 0) {
    if (i == 1) return PluralCategory::one;
    if (i >= 2 && i <= 4) return PluralCategory::few;
    return PluralCategory::other;
  }
  if (language.compare(u"en", Qt::CaseInsensitive) == 0) {
    return i == 1 ? PluralCategory::one : PluralCategory::other;
  }
  return PluralCategory::other;
}

QString pluralCategoryName(PluralCategory category) {
  switch (category) {
    case PluralCategory::one:
      return QStringLiteral("one");
    case PluralCategory::few:
      return QStringLiteral("few");
    case PluralCategory::other:
      break;
  }
  return QStringLiteral("other");
}
