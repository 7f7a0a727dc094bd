#include "services/storage/box_catalog.h"

#include <QDir>
#include <optional>
#include <set>

#include "models/diagnostics/pending_error_report.h"
#include "models/diary/pending_changes.h"
#include "services/storage/database_service.h"

const BoxCatalog& BoxCatalog::all() {
  static const BoxCatalog catalog = [] {
    BoxCatalog c;
    registerDiaryBoxes(c);
    registerQrGameBoxes(c);
    registerDiagnosticsBoxes(c);
    registerArcadeBoxes(c);
    registerGameBoxes(c);
    registerExplorerBoxes(c);
    registerStopwatchBoxes(c);
    registerChatBoxes(c);
    registerPrintingBoxes(c);
    registerHealthBoxes(c);
    registerWordPoolBoxes(c);
    return c;
  }();
  return catalog;
}

namespace {

// The boxes still to open, and the store's home they are to be opened in.
struct WaitingBoxes {
  std::optional<std::string> home;
  std::set<std::string> names;
};

WaitingBoxes& waiting() {
  static WaitingBoxes boxes;
  return boxes;
}

// The waiting marks, emptied first when the store has moved to another home since they were made,
// or that home is gone: opening there would make new, empty boxes in place of the lost ones.
WaitingBoxes& currentWaiting() {
  WaitingBoxes& boxes = waiting();
  if (boxes.names.empty()) return boxes;
  if (!boxes.home || boxes.home != qorm::Qorm().homePath() ||
      !QDir(QString::fromStdString(*boxes.home)).exists()) {
    boxes.names.clear();
  }
  return boxes;
}

}  // namespace

void BoxCatalog::markAllWaiting() {
  WaitingBoxes& boxes = waiting();
  boxes.home = qorm::Qorm().homePath();
  boxes.names.clear();
  for (const BoxEntry& entry : all().boxes()) {
    if (!qorm::Qorm().isBoxOpen(entry.name)) boxes.names.insert(entry.name);
  }
}

void BoxCatalog::openIfWaiting(const std::string& name) {
  // Every box access comes through here: a box that is not waiting (the usual case) is answered
  // without looking at the store's home, which costs a file-system call.
  if (!waiting().names.count(name)) return;
  WaitingBoxes& boxes = currentWaiting();
  const auto found = boxes.names.find(name);
  if (found == boxes.names.end()) return;
  for (const BoxEntry& entry : all().boxes()) {
    if (name != entry.name) continue;
    entry.open(entry.name);
    break;
  }
  boxes.names.erase(name);
}

QStringList BoxCatalog::waitingBoxes() {
  const WaitingBoxes& boxes = currentWaiting();
  QStringList names;
  for (const BoxEntry& entry : all().boxes()) {
    if (boxes.names.count(entry.name)) names << QString::fromLatin1(entry.name);
  }
  return names;
}

// The features still to come keep their boxes here until their folders exist; their adapters and
// boxes (so far only these) follow the same order.

void BoxCatalog::declareBoxFiles(const char* name, AccountData accountData) {
  // The box file, its compaction file and its lock (qorm/FORMAT.md).
  declareStore(StorePlace::data, QString::fromLatin1(name) + QStringLiteral(".*"),
               std::move(accountData));
}

void registerQrGameBoxes(BoxCatalog& catalog) {
  catalog.adapter<PendingQrScanAdapter>();
  catalog.box<PendingQrScan>(
      DatabaseService::kPendingQrScansBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kPendingQrScansBox)));
}

void registerGameBoxes(BoxCatalog& catalog) {
  catalog.box<qorm::Value>(DatabaseService::kGameSessionsBox,
                           AccountData::heldBy(QStringLiteral("multiplayer")));
  catalog.box<qorm::Value>(DatabaseService::kGameInvitationsBox,
                           AccountData::heldBy(QStringLiteral("multiplayer")));
}

void registerChatBoxes(BoxCatalog& catalog) {
  catalog.adapter<PendingChatMessageAdapter>();
  catalog.box<PendingChatMessage>(
      DatabaseService::kPendingChatMessagesBox,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kPendingChatMessagesBox)));
}

void registerPrintingBoxes(BoxCatalog& catalog) {
  catalog.box<qorm::Value>(
      DatabaseService::kLabelImagesCacheBox,
      AccountData::none(
          QStringLiteral("the server's lists of picture file names, the same for every account")));
}
