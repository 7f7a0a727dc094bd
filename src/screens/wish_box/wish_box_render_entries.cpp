#include "screens/wish_box/wish_box_render_entries.h"

#include <QDeadlineTimer>
#include <memory>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/wish_box/wish_box_routes.h"
#include "screens/wish_box/wish_box_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"

namespace {

struct WishBoxRenderMessage {
  const char* choice;
  const char* field;
  const char* text;
};

const WishBoxRenderMessage kWishBoxRenderMessages[] = {
    {"Přání", "Napiš své přání nebo nápad…", "Chtěli bychom večer u táboráku zpívat."},
    {"Stížnost", "Napiš svou stížnost…", "Ve stanu číslo 4 teče střechou, když prší."},
};

// The renderer shows the entry in every width and scheme against one stand-in server: the
// messages an earlier rendering sent go first, so the list shows each once.
QCoro::Task<void> removeEarlierRenderMessages(ApiService* api, std::shared_ptr<bool> done) {
  try {
    const QList<Json> wishes = co_await api->fetchWishes();
    for (const Json& wish : wishes) {
      const std::string text = wish.value("sText", std::string());
      bool ours = false;
      for (const auto& message : kWishBoxRenderMessages) ours = ours || text == message.text;
      if (!ours) continue;
      const qint64 id = wish.value("nId", qint64(0));
      co_await api->deleteWish(id);
    }
  } catch (const std::exception&) {
    // Left in place, the earlier messages only show twice.
  }
  *done = true;
}

}  // namespace

QList<RenderEntry> wishBoxRenderEntries() {
  // The leaders' tab of the campers' messages, after a wish and a complaint are sent: the stand-in
  // server starts with none.
  const auto openMessages = [](QWidget* page) {
    using namespace render_steps;
    if (auto* api = AppProviderRegistry::lookup<ApiService>()) {
      auto done = std::make_shared<bool>(false);
      spawn(removeEarlierRenderMessages(api, done),
            QStringLiteral("wishBoxRenderEntries.removeEarlier"), ErrorKind::caught);
      QDeadlineTimer deadline(5000);
      while (!*done && !deadline.hasExpired()) wait(20);
    }
    const auto& messages = kWishBoxRenderMessages;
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
