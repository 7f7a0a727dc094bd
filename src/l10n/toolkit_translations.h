#pragma once
// The toolkit's own texts (the context menu of a text field, the buttons of standard dialogs) in
// the application's language, from the toolkit's translation catalogues on the system.
//
// `AppLocalizations::setLocale` calls `applyToolkitTranslations` after it has switched the
// application's own texts, so a live language switch reaches the toolkit's controls as well.
// English is the toolkit's own language: it needs no catalogue, and switching to it removes the
// Czech one. UI thread only; does nothing before the application object exists.

#include <QString>

// Installs the toolkit's catalogue for `localeName` ("cs", "en"), replacing the one of the previous
// language; nothing happens when that language is already in place. Returns false when the
// language needs a catalogue and the system has none (the toolkit then speaks English).
bool applyToolkitTranslations(const QString& localeName);

// The language whose catalogue is installed, empty when none is.
QString toolkitTranslationsLanguage();
