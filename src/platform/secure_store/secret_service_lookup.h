#pragma once
// Reads entries of the Secret Service straight over the session bus, as QtKeychain stores them
// through libsecret (schema "org.qt.keychain": the key in "user", the service in "server", text
// values typed "plaintext"), with the encrypted transfer libsecret uses. It needs neither libsecret
// nor GLib's object system, whose loading and set-up cost a start far more than the few round
// trips.
//
// Blocking: meant for a worker thread; works before the QCoreApplication exists (Qt's bus
// connections live on a thread of their own). Nothing is unlocked and nothing is written.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// For each key of `service` whose entry could be told: its text, or none when the keyring has no
// entry of that key at all (the searches tell that, without a session). A key is left out when it
// has several entries, a locked one, an entry that is not text, or when its search fails; when
// there are secrets to fetch and the session or the fetch fails, every key is left out.
QHash<QString, std::optional<QString>> lookUpSecretServiceEntries(const QString& service,
                                                                  const QStringList& keys);
