#pragma once
// Opens one of the application's modules (a library of its own, loaded at its first use so that a
// start does not load and relocate the libraries it brings).
//
// A module is looked for in moduleFolders(): next to the executable, then where an installation
// puts it (the executable's folder's ../lib/orvik). A module that is missing, cannot be loaded,
// lacks its entry function or was built for another interface fails with ModuleUnavailable, whose
// text names the module, the file and the reason; every call that needs the module then fails with
// it, never a crash and never a success. A failure is kept: the module is not tried again.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QLibrary;

struct ModuleUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ModuleLoader {
 public:
  // `title` names the module in the failure's text; the entry is called with `interfaceVersion`
  // and answers the module, or null when it was built for another version.
  ModuleLoader(QString title, QString fileName, QStringList folders, const char* entryName,
               int interfaceVersion);
  ~ModuleLoader();

  // The module's entry's answer, opened at the first call; throws ModuleUnavailable.
  void* open();

 private:
  QString _title;
  QString _fileName;
  QStringList _folders;
  const char* _entryName;
  int _interfaceVersion;
  std::unique_ptr<QLibrary> _library;
  void* _module = nullptr;
  std::optional<QString> _failure;
};

// The folders modules are looked for in, in their order.
QStringList moduleFolders();

// The first path of `fileName` in `folders`, or empty.
QString findModule(const QString& fileName, const QStringList& folders);

// Loads the library of the module `fileName` on a thread for waiting work, so that its first use on
// the UI thread finds it loaded instead of loading it there (the loader opens it again: then only
// its count goes up). Harmless when it is loaded already or cannot be.
void loadModuleAhead(const QString& fileName);

// Opens `loader`'s module; its first failure in the process is also handed to the failure handler,
// after the current event, so the user learns why a part of the application does not work.
void* openReportingFailure(ModuleLoader& loader);

// The run's one `Module`: its loader, over moduleFolders(), is made at the first call (the
// arguments of later calls are not read) and kept for the run, so a failure stays the same failure
// and is reported once.
template <class Module>
Module& runModule(const QString& title, const QString& fileName, const char* entryName,
                  int interfaceVersion) {
  static ModuleLoader loader(title, fileName, moduleFolders(), entryName, interfaceVersion);
  return *static_cast<Module*>(openReportingFailure(loader));
}
void setModuleFailureHandler(std::function<void(const QString& text)> handler);
