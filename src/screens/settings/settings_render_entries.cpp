/*
 * Lists two confirmations of the settings page as render entries, each opened by clicking a button
 * inside its own section.
 */
#include "screens/settings/settings_render_entries.h"

#include "screens/settings/settings_routes.h"
#include "screens/settings/settings_screen.h"

QList<RenderEntry> settingsRenderEntries() {
  // A wide page shows one section at a time: the step picks the card's section first.
  const auto inSection = [](QString name, QString section, QString label) {
    RenderEntry entry = clickingEntry(std::move(name), QStringLiteral("/home/settings"), label);
    entry.open = [section = std::move(section), label](QWidget* page) {
      return render_steps::clickButtonIn(page, section, label);
    };
    return entry;
  };
  // The section names repeat the Czech section titles that SettingsScreen::_rebuild gives its
  // layout, so a title renamed there has to change here too.
  return {
      inSection(QStringLiteral("settings-clear-data"), QStringLiteral("Údržba dat"),
                QStringLiteral("Vymazat lokální data")),
      inSection(QStringLiteral("settings-change-server"), QStringLiteral("Server"),
                QStringLiteral("Změnit server")),
  };
}
