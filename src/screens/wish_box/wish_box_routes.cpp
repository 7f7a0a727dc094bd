#include "screens/wish_box/wish_box_routes.h"

#include "app/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/wish_box/wish_box_screen.h"

QList<AppRoute> wishBoxRoutes() {
  return {
      AppRoute{QStringLiteral("wish-box"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("WishBoxScreen"));
                 }
                 return new WishBoxScreen(WishBoxScreen::Services::fromRegistry());
               },
               {}},
  };
}

QList<RenderEntry> wishBoxRenderEntries() {
  // The leaders' tab of the campers' messages, after a wish and a complaint are sent: the stand-in
  // server starts with none.
  const auto openMessages = [](QWidget* page) {
    using namespace render_steps;
    const struct {
      const char* choice;
      const char* field;
      const char* text;
    } messages[] = {
        {"Přání", "Napiš své přání nebo nápad…", "Chtěli bychom večer u táboráku zpívat."},
        {"Stížnost", "Napiš svou stížnost…", "Ve stanu číslo 4 teče střechou, když prší."},
    };
    for (const auto& message : messages) {
      if (!clickButton(page, QString::fromUtf8(message.choice))) return false;
      if (!typeInto(page, QString::fromUtf8(message.field), QString::fromUtf8(message.text)))
        return false;
      if (!clickButton(page, QStringLiteral("Odeslat"))) return false;
      wait(400);
    }
    if (!chooseTab(page, QStringLiteral("Zprávy táborníků"))) return false;
    wait(300);
    return true;
  };
  return {RenderEntry{QStringLiteral("wish-box-messages"),
                      QStringLiteral("/home/wish-box"),
                      RenderAccount::leader,
                      {},
                      openMessages,
                      RenderCoverage::sheet}};
}
