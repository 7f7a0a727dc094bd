// The services and state holders of the service graph that every feature uses: the store, the
// tokens, the server client, push messages, the sign-in state, the settings, the notifications and
// the update check.

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "models/record_fields.h"
#include "platform/files/private_dirs.h"
#include "platform/image_cache/image_cache.h"
#include "providers/auth/auth_provider.h"
#include "providers/notification_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "registry/app_provider_registry.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/notifications/push_notification_service.h"
#include "services/storage/database_service.h"

namespace {

// The scratch folders that hold one account's files on their way to an upload.
const QString kAccountScratch[] = {QStringLiteral("attachment_edits"),
                                   QStringLiteral("picks"),
                                   QStringLiteral("drawings"),
                                   QStringLiteral("recordings"),
                                   QStringLiteral("creative_game_base_images"),
                                   QStringLiteral("quiz_exam_pictures")};

// The image cache's folder of one (server, user): a name that says neither.
QString picturePartitionOf(const std::optional<DataOwner>& owner) {
  if (!owner) return {};
  const QByteArray key = (owner->origin + u'\n' + owner->userId).toUtf8();
  return QString::fromLatin1(
      QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

// Empties `owner`'s folders of the account scratch folders, and the files loose in them (made
// while nobody was signed in, or before the folders were kept per account: the previous owner's,
// as an item without a stamp is); without an owner, everything in them.
void clearAccountScratch(const std::optional<DataOwner>& owner) {
  for (const QString& purpose : kAccountScratch) {
    QDir folder(privateScratchPath(purpose));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
      folder.remove(name);
    if (owner) {
      QDir(privateAccountScratchPath(purpose, picturePartitionOf(owner))).removeRecursively();
      continue;
    }
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
      QDir(folder.filePath(name)).removeRecursively();
  }
}

// The pictures fetched with an account's token, and what passes through the scratch folders on
// its way to an upload (photos to edit, picks, drawings, recordings, the drawing games' pictures),
// are that account's: kept apart from every other's, and deleted with its items.
void joinPictureStores(AuthProvider* authProvider) {
  QPointer<AuthProvider> auth(authProvider);
  const auto signedInPartition = [auth] {
    return picturePartitionOf(auth ? auth->dataOwners().signedIn : std::nullopt);
  };
  ImageCache::shared().setPartitionSource(signedInPartition);
  setAccountScratchSource(signedInPartition);
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("pictures"),
      .clear =
          [](const std::optional<DataOwner>& owner) {
            if (owner) {
              ImageCache::shared().clearPartition(picturePartitionOf(owner));
            } else {
              ImageCache::shared().clearEveryPartition();
            }
            clearAccountScratch(owner);
          },
  });
  declareStore(StorePlace::cache, QStringLiteral("images"),
               AccountData::heldBy(QStringLiteral("pictures")));
  for (const QString& purpose : kAccountScratch)
    declareStore(StorePlace::scratch, purpose, AccountData::heldBy(QStringLiteral("pictures")));
}

// The stores of the core services in the application's folders.
void declareCoreStores() {
  declareStore(StorePlace::cache, QStringLiteral("scratch"),
               AccountData::none(QStringLiteral("the scratch folders, each declared of its own")));
  // The private downloads and the diary's queued files (comments' recordings, attachments) go
  // with the diary's queues.
  declareStore(StorePlace::cache, QStringLiteral("downloads"),
               AccountData::heldBy(QStringLiteral("diary")));
  declareStore(StorePlace::data, QStringLiteral("documents"),
               AccountData::heldBy(QStringLiteral("diary")));
  declareStore(StorePlace::data, QStringLiteral("token_refresh.lock"),
               AccountData::none(QStringLiteral("a lock between the processes, empty")));
  declareStore(StorePlace::data, QStringLiteral("wear_debug.log*"),
               AccountData::none(QStringLiteral("the watch link's debug lines, of no account")));
}

}  // namespace

void registerCore(AppProviderRegistry& registry, AppContext& c) {
  joinPictureStores(c.authProvider());
  declareCoreStores();
  // The names the records read share (box_fields::sharedText) are one account's campers and
  // leaders: forgotten with the owner, so that none outlives a sign-out in the process's memory.
  account_lifecycle::join(AccountMember{.name = QStringLiteral("shared_names"),
                                        .ownerChanged = [] { box_fields::forgetSharedTexts(); }});
  using Kind = RegistryEntryKind;
  // The store's own queues are members of their own; the diary's boxes are the diary's.
  registry.addValue(
      "DatabaseService", Kind::value, c.database(),
      AccountData::heldBy({QString::fromLatin1(DatabaseService::kPendingQrScansBox),
                           QString::fromLatin1(DatabaseService::kPendingChatMessagesBox)}));
  // The tokens go with the sign-out that every exit ends in; the account a start shows first is
  // forgotten with them.
  registry.addValue("AuthService", Kind::value, c.authService(),
                    AccountData::heldBy(QStringLiteral("remembered_account")));
  registry.addValue(
      "ApiService", Kind::value, c.api(),
      AccountData::none(QStringLiteral("a client of the server: it keeps no answer")));
  registry.addValue("PushNotificationService", Kind::value, c.pushNotifications(),
                    AccountData::heldBy(QStringLiteral("push")));
  registry.addValue("AuthProvider", Kind::observableValue, c.authProvider(),
                    AccountData::heldBy(QStringLiteral("remembered_account")));
  registry.addValue(
      "SettingsProvider", Kind::observableValue, c.settingsProvider(),
      AccountData::none(QStringLiteral("the device's settings, the same for every account")));
  registry.addValue("NotificationProvider", Kind::observableValue, c.notificationProvider(),
                    AccountData::heldBy(QStringLiteral("notifications")));
  registry.addValue("UpdateProvider", Kind::observableValue, c.updateProvider(),
                    AccountData::heldBy(QStringLiteral("updates")));
}
