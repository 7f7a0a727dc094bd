/*
 * Asks the Secret Service about several keys at once: the session's opening and the searches are
 * all sent before any reply is awaited, then the replies sort the keys into absent, fetchable and
 * undecided. One GetSecrets call brings the encrypted texts of the fetchable keys, which are
 * decrypted with the AES key agreed on when the session was opened. A key missing from the result
 * means "not known", while a key with an empty optional means "no such entry", and each step keeps
 * these two apart.
 */
#include "platform/secure_store/secret_service_lookup.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMap>
#include <QStringDecoder>
#include <vector>

#include "platform/secure_store/secret_transfer.h"

namespace {

const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
// A keyring that does not answer in this time is left to the ordinary reads, with their own
// time-outs and messages.
constexpr int kCallTimeoutMs = 3000;

using Attributes = QMap<QString, QString>;

// QtDBus can marshal these container types only after they are registered; the static's
// initialiser does it once, even when several threads arrive together.
void registerTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    return true;
  }();
  (void)registered;
}

QDBusMessage serviceCall(const QString& method) {
  return QDBusMessage::createMethodCall(kServiceName, kServicePath, kServiceInterface, method);
}

QDBusPendingCall search(QDBusConnection& bus, const Attributes& attributes) {
  QDBusMessage message = serviceCall(QStringLiteral("SearchItems"));
  message << QVariant::fromValue(attributes);
  return bus.asyncCall(message, kCallTimeoutMs);
}

// `answered` tells a failed search from one that found nothing: both leave the lists empty, but
// only the second proves that a key has no entry.
struct Found {
  bool answered = false;
  QList<QDBusObjectPath> unlocked;
  QList<QDBusObjectPath> locked;
};

// Blocks until this one call is answered or times out. SearchItems replies with two lists, the
// unlocked items first and the locked ones second.
Found foundBy(QDBusPendingCall& call) {
  call.waitForFinished();
  Found found;
  const QDBusMessage reply = call.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return found;
  found.answered = true;
  found.unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
  found.locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  return found;
}

// The secrets by item path, decrypted; an entry that cannot be decrypted or is not UTF-8 is left
// out. None when the call fails.
std::optional<QHash<QString, QString>> fetchSecrets(QDBusConnection& bus,
                                                    const QList<QDBusObjectPath>& items,
                                                    const QDBusObjectPath& session,
                                                    const QByteArray& key) {
  QDBusMessage message = serviceCall(QStringLiteral("GetSecrets"));
  message << QVariant::fromValue(items) << QVariant::fromValue(session);
  const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
    return std::nullopt;
  }
  const QVariant answer = reply.arguments().at(0);
  // A map of structures without a registered type arrives as a raw QDBusArgument. Its signature is
  // checked first because the loop below takes the layout for granted: an item path, then a
  // structure of session, parameters, value and content type.
  if (answer.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto argument = answer.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("a{o(oayays)}")) return std::nullopt;
  QHash<QString, QString> secrets;
  argument.beginMap();
  while (!argument.atEnd()) {
    QDBusObjectPath item;
    QDBusObjectPath secretSession;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    argument.beginMapEntry();
    argument >> item;
    argument.beginStructure();
    argument >> secretSession >> parameters >> value >> contentType;
    argument.endStructure();
    argument.endMapEntry();
    // The parameters are the IV of this entry's CBC encryption: the session's key serves all
    // entries, the IV is the entry's own.
    std::optional<QByteArray> plain = secret_transfer::aes128CbcDecrypt(key, parameters, value);
    secret_transfer::clearBytes(value);
    if (!plain) continue;
    // Stateless, so that a text ending inside a multi-byte sequence is not held over for a further
    // call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*plain);
    secret_transfer::clearBytes(*plain);
    if (!decoder.hasError()) secrets.insert(item.path(), std::move(text));
  }
  argument.endMap();
  return secrets;
}

}  // namespace

QHash<QString, std::optional<QString>> lookUpSecretServiceEntries(const QString& service,
                                                                  const QStringList& keys) {
  QHash<QString, std::optional<QString>> entries;
  if (keys.isEmpty()) return entries;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return entries;
  registerTypes();

  const secret_transfer::DhKeyPair pair;
  QDBusMessage open = serviceCall(QStringLiteral("OpenSession"));
  // OpenSession takes its input as a D-Bus variant, hence the QDBusVariant around the public key's
  // bytes.
  open << kAlgorithm << QVariant::fromValue(QDBusVariant(pair.publicKey()));
  QDBusPendingCall opening = bus.asyncCall(open, kCallTimeoutMs);
  // Two searches per key, sent with the session's opening and answered in one round trip's time:
  // its text entries (the ones to read) and all its entries (none at all means there is no value).
  std::vector<QDBusPendingCall> textSearches;
  std::vector<QDBusPendingCall> allSearches;
  for (const QString& key : keys) {
    Attributes attributes{{QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")},
                          {QStringLiteral("server"), service},
                          {QStringLiteral("user"), key}};
    // Sent before "type" is added: the message already holds its own attributes, so the insertion
    // below narrows only the second search.
    allSearches.push_back(search(bus, attributes));
    attributes.insert(QStringLiteral("type"), QStringLiteral("plaintext"));
    textSearches.push_back(search(bus, attributes));
  }

  // When the opening fails or the peer's key is refused, aesKey stays empty, yet the searches are
  // still evaluated, since an absent entry can be told without a session.
  opening.waitForFinished();
  const QDBusMessage opened = opening.reply();
  QDBusObjectPath session;
  std::optional<QByteArray> aesKey;
  if (opened.type() == QDBusMessage::ReplyMessage && opened.arguments().size() == 2) {
    const QByteArray serverKey =
        qdbus_cast<QDBusVariant>(opened.arguments().at(0)).variant().toByteArray();
    session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    aesKey = pair.sharedAesKey(serverKey);
  }

  QHash<QString, QDBusObjectPath> itemOfKey;
  // Both vectors were filled in the order of the keys, so index i is the same key in all three.
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const Found all = foundBy(allSearches[size_t(i)]);
    const Found text = foundBy(textSearches[size_t(i)]);
    if (!all.answered || !text.answered) continue;
    if (all.unlocked.isEmpty() && all.locked.isEmpty()) {
      // Absence needs both lists of the wide search empty; a locked entry alone leaves the key
      // undecided. With one unlocked entry in each search the key is fetched; with two in the wide
      // search, or one there and none in the text search, it is left to the ordinary read.
      entries.insert(keys[i], std::nullopt);
    } else if (all.unlocked.size() == 1 && all.locked.isEmpty() && text.unlocked.size() == 1 &&
               text.locked.isEmpty()) {
      itemOfKey.insert(keys[i], text.unlocked.first());
    }
  }
  std::optional<QHash<QString, QString>> secrets;
  if (aesKey && !session.path().isEmpty() && !itemOfKey.isEmpty()) {
    secrets = fetchSecrets(bus, itemOfKey.values(), session, *aesKey);
  }
  // Cleared here, after its last use and before the returns below, so that each way out has wiped
  // it.
  if (aesKey) secret_transfer::clearBytes(*aesKey);
  // The keyring forgets the session's key; nothing waits for the answer.
  if (!session.path().isEmpty()) {
    bus.send(QDBusMessage::createMethodCall(kServiceName, session.path(), kSessionInterface,
                                            QStringLiteral("Close")));
  }
  // No secret was wanted, so the absences found stand even if the session could not be opened.
  if (itemOfKey.isEmpty()) return entries;
  // Without the secrets nothing can be told: an absent key next to a failed fetch may be a sign of
  // a keyring in an odd state, and the ordinary reads report that better.
  if (!secrets) return {};
  // Items are matched by path, as the reply is a map by path. An entry that fetchSecrets skipped
  // leaves its key out of the result instead of marking it absent.
  for (auto it = itemOfKey.cbegin(); it != itemOfKey.cend(); ++it) {
    const auto secret = secrets->constFind(it.value().path());
    if (secret != secrets->constEnd()) entries.insert(it.key(), *secret);
  }
  return entries;
}
