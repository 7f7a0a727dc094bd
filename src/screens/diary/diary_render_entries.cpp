#include "screens/diary/diary_render_entries.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <exception>

#include "models/explorer/explorer_records.h"
#include "models/qorm_for_qt.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/diary/diary_routes.h"
#include "screens/diary/event_detail_screen.h"
#include "screens/diary/events_list_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/placeholder_screen.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

// The explorer's unsent records beside the diary's: two cells and a revisit of the signed-in user.
void queueExplorerRecords(const QDateTime& at) {
  auto* auth = AppProviderRegistry::lookup<AuthProvider>();
  const std::optional<DataOwner> owner = auth ? auth->dataOwners().signedIn : std::nullopt;
  const auto stamped = [&owner](auto record) {
    if (owner) {
      record->ownerOrigin = owner->origin;
      record->ownerUserId = owner->userId;
    }
    return record;
  };
  // The boxes give these records keys of their own: the previous rendering's go first, so each
  // rendering shows the same rows.
  auto cells = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  auto revisits = openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox);
  for (const qorm::Key& key : cells->keys()) {
    if (const auto cell = cells->get(key); cell && !cell->synced) cells->deleteKey(key);
  }
  for (const qorm::Key& key : revisits->keys()) {
    if (const auto revisit = revisits->get(key); revisit && !revisit->synced)
      revisits->deleteKey(key);
  }
  cells->add(stamped(std::make_shared<ExploredCell>(QStringLiteral("8a1e04299b97fff"), at,
                                                    QStringLiteral("walk"), false, 140)));
  cells->add(stamped(std::make_shared<ExploredCell>(QStringLiteral("8a1e04299b87fff"),
                                                    at.addSecs(95), QStringLiteral("run"))));
  revisits->add(stamped(std::make_shared<CellRevisit>(QStringLiteral("8a1e04299b97fff"),
                                                      at.addSecs(200), QStringLiteral("vehicle"))));
}

// Changes waiting to be sent, one of each kind the page lists by cards, one refused by the server:
// the stand-in server's demo data queues none. Stored under fixed keys, so each rendering shows the
// same cards.
bool queueDiaryChanges(QWidget*) {
  auto* data = AppProviderRegistry::lookup<DataProvider>();
  if (!data) return false;
  const QDateTime at = Clock::instance().now().addSecs(-600);
  queueExplorerRecords(at);
  auto event = std::make_shared<PendingEvent>();
  event->localId = QStringLiteral("1700000000001");
  event->personIds = {10};
  event->note = QStringLiteral("Pomoc v kuchyni při přípravě večeře");
  event->points = 5;
  event->createdAt = at;
  event->statusIndex = kPendingStatusError;
  event->errorMessage = QStringLiteral("HTTP 503 POST /api/v2/events — nedostupné");
  auto camper = std::make_shared<PendingCamper>();
  camper->localId = QStringLiteral("1700000000002");
  camper->sName = QStringLiteral("Eliška");
  camper->sSurname = QStringLiteral("Nováková");
  camper->nGroupId = 1;
  camper->createdAt = at.addSecs(60);
  auto comment = std::make_shared<PendingComment>();
  comment->localId = QStringLiteral("1700000000003");
  comment->eventId = 1;
  comment->text = QStringLiteral("Skvělá práce, díky!");
  comment->createdAt = at.addSecs(120);
  auto done = std::make_shared<bool>(false);
  spawn(
      [](DataProvider* data, std::shared_ptr<PendingEvent> event,
         std::shared_ptr<PendingCamper> camper, std::shared_ptr<PendingComment> comment,
         std::shared_ptr<bool> done) -> QCoro::Task<void> {
        try {
          co_await data->addPendingEvent(std::move(event));
          co_await data->addPendingCamper(std::move(camper));
          co_await data->addPendingComment(std::move(comment));
        } catch (const std::exception& error) {
          // The picture then shows the queue as far as it was filled; the log says why.
          qWarning().noquote() << "[Screens] the pending changes could not be queued:"
                               << error.what();
        }
        *done = true;
      }(data, event, camper, comment, done),
      QStringLiteral("diaryRenderEntries.queue"), ErrorKind::caught);
  QDeadlineTimer deadline(5000);
  while (!*done && !deadline.hasExpired()) render_steps::wait(20);
  return *done;
}

bool openDiaryDrawing(QWidget* page) {
  using namespace render_steps;
  if (!clickButton(page, QStringLiteral("Přidat přílohu"))) return false;
  wait(300);
  return clickButton(page->window(), QStringLiteral("Nakreslit obrázek"));
}

}  // namespace

QList<RenderEntry> diaryRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("events-1"), QStringLiteral("/home/events/1")},
      clickingEntry(QStringLiteral("events-add"), QStringLiteral("/home/events"),
                    QStringLiteral("Přidat událost")),
      // The event's own dialogs, from its app bar.
      clickingEntry(QStringLiteral("events-1-edit"), QStringLiteral("/home/events/1"),
                    QStringLiteral("Upravit událost")),
      clickingEntry(QStringLiteral("events-1-delete"), QStringLiteral("/home/events/1"),
                    QStringLiteral("Smazat událost")),
      // The image editor, as a new drawing from the event's attachments opens it, and its crop
      // frame.
      RenderEntry{QStringLiteral("events-1-drawing"),
                  QStringLiteral("/home/events/1"),
                  RenderAccount::leader,
                  {},
                  openDiaryDrawing,
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("events-1-drawing-crop"),
                  QStringLiteral("/home/events/1"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!openDiaryDrawing(page)) return false;
                    wait(300);
                    return clickButton(page->window(), QStringLiteral("Oříznout"));
                  },
                  RenderCoverage::sheet},
      // The origin filter's choices, and the page of changes waiting to be sent with its cards.
      menuEntry(QStringLiteral("events-origin-filter"), QStringLiteral("/home/events"),
                QStringLiteral("Filtrovat události")),
      // A pushed page's back button with the keyboard focus, as Tab gives it.
      RenderEntry{QStringLiteral("events-back-focus"),
                  QStringLiteral("/home/events"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return focusButton(page, QStringLiteral("Zpět")); },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("pending-cards"),
                  QStringLiteral("/home/pending"),
                  RenderAccount::leader,
                  {},
                  queueDiaryChanges},
  };
}
