#pragma once
// `l10n()`: the short way views reach their texts, `l10n().pollsEmpty()`. It is the active
// localisation of app_localizations.h; see there for how a language switch reaches open widgets.

#include "l10n/app_localizations.h"

inline const AppLocalizations& l10n() { return AppLocalizations::of(); }
