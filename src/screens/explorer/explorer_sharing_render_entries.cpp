/*
 * Supplies the render entries that picture the location sharing section and its two sheets. Each
 * entry's open function first writes the demo data through the world explorer provider and gives
 * up with false when that fails. It then works the page as a user would, by picking the section's
 * row or clicking a button inside it.
 */
#include "screens/explorer/explorer_sharing_render_entries.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/diary/data_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_settings_rows.h"
#include "screens/explorer/explorer_settings_sharing.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/explorer_share_candidates.h"

namespace explorer_settings_sharing_detail {

using explorer_settings_rows::settingsText;

// The modes and the rule for everybody, as the holder takes them.
const QString kPrecise = QStringLiteral("precise");
const QString kLastCell = QStringLiteral("lastCell");
const QString kAll = QStringLiteral("all");

// The demo leader shares with the demo camper and has a rule for everybody and one for the
// cubs.
bool seedDemoSharing() {
  auto* explorer = AppProviderRegistry::lookup<WorldExplorerProvider>();
  if (!explorer) return false;
  QPointer<WorldExplorerProvider> held(explorer);
  // The pointer comes in as a parameter, so the coroutine keeps its own copy. It is tested again
  // after each co_await because the provider may be gone by the time the coroutine resumes.
  const auto seed = [](QPointer<WorldExplorerProvider> explorer) -> QCoro::Task<void> {
    if (!explorer) co_return;
    co_await explorer->upsertShare(3, kPrecise);
    if (!explorer) co_return;
    co_await explorer->upsertScope(kAll, kPrecise);
    if (!explorer) co_return;
    co_await explorer->upsertScope(QStringLiteral("1"), kLastCell);
  };
  return render_steps::awaitTask(seed(held), "explorer sharing demo");
}

// Shows the section: the wide page's row picks it, the narrow column scrolls to it.
bool showSharingSection(QWidget* page) {
  if (!seedDemoSharing()) return false;
  const QString section = settingsText("Sdílení mé polohy", "My location sharing");
  // A row that can't be activated is no failure, since the narrow column has none to pick; the
  // result only decides whether to wait.
  if (render_steps::activateRowShowing(page, section)) render_steps::wait(100);
  QDeadlineTimer deadline(5000);
  ExplorerSharingCard* card = nullptr;
  // Polls for up to five seconds, because the scope tile shows that the seeded rules have reached
  // the card.
  while (!deadline.hasExpired()) {
    card = page->findChild<ExplorerSharingCard*>();
    if (card && card->findChild<QWidget*>(QStringLiteral("explorerScopeTile"))) break;
    render_steps::wait(20);
  }
  // Only a missing card fails; one still without its tile at the deadline is shown as it stands.
  if (!card) return false;
  for (QWidget* up = card->parentWidget(); up; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      scroll->ensureWidgetVisible(card, 0, 0);
      break;
    }
  }
  render_steps::wait(100);
  return true;
}

}  // namespace explorer_settings_sharing_detail

namespace sharing_d = explorer_settings_sharing_detail;

QList<RenderEntry> explorerSharingRenderEntries() {
  const QString location = QStringLiteral("/home/games/explorer/settings");
  const QString section = QStringLiteral("Sdílení mé polohy");
  RenderEntry sharing{QStringLiteral("explorer-settings-sharing"),
                      location,
                      RenderAccount::leader,
                      {},
                      &sharing_d::showSharingSection,
                      RenderCoverage::sheet};
  const auto sheet = [&](QString name, QString label) {
    RenderEntry entry = clickingEntry(std::move(name), location, label);
    // Replaces the entry's own open function so that seeding runs before the click. Section and
    // label are captured by value because the function is called after this one has returned.
    entry.open = [section, label](QWidget* page) {
      if (!sharing_d::seedDemoSharing()) return false;
      return render_steps::clickButtonIn(page, section, label);
    };
    return entry;
  };
  return {sharing, sheet(QStringLiteral("explorer-add-share"), QStringLiteral("Přidat sdílení")),
          sheet(QStringLiteral("explorer-add-rule"), QStringLiteral("Přidat skupinové pravidlo"))};
}
