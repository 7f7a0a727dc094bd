#pragma once
// What the keyring module offers: the system keyring's entries through QtKeychain. The module is a
// library of its own (keyring_module_loader.h), opened at the first keyring operation that the
// start-up's own lookup (secret_service_lookup.h) did not answer, so that a start neither loads
// nor relocates QtKeychain.
//
// This header is the whole contract between the application and the module: it names only Qt and
// standard types, so the module needs nothing of the application's libraries. Everything is called
// and finishes on the UI thread. The module stays loaded until the process ends.

#include <QCoro/QCoroTask>
#include <QString>

namespace keyring {

struct Outcome {
  enum class Status { done, notFound, failed };
  Status status = Status::done;
  QString value;  // a read's text
  QString error;  // the keyring's text of a failure
};

class KeyringModule {
 public:
  virtual ~KeyringModule() = default;
  virtual QCoro::Task<Outcome> read(QString service, QString key) = 0;
  virtual QCoro::Task<Outcome> write(QString service, QString key, QString value) = 0;
  virtual QCoro::Task<Outcome> remove(QString service, QString key) = 0;
};

// The module's one exported function, by this name: the module when it was built for
// `interfaceVersion`, else null. The version changes with every change of this header.
inline constexpr int kKeyringModuleInterfaceVersion = 1;
inline constexpr char kKeyringModuleEntry[] = "orvikKeyringModule";

}  // namespace keyring
