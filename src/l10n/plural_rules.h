#pragma once
// Cardinal plural rules of the languages the application speaks, for whole counts.
//
// Czech: "one" for 1, "few" for 2 to 4, "other" for 0 and 5 or more. English: "one" for 1, "other"
// for the rest. The sign does not matter (-1 is "one"), as in the common locale data. Any other
// locale name gives "other" for every count.

#include <QString>
#include <QStringView>

enum class PluralCategory { one, few, other };

// `localeName` is a locale name ("cs", "cs_CZ", "en-GB"); only its language part is read.
PluralCategory pluralCategory(QStringView localeName, qint64 n);

// "one", "few" or "other".
QString pluralCategoryName(PluralCategory category);
