/*
 * Finds a module's library in a list of folders, loads it and calls its entry function to get the
 * module. open() keeps either outcome, so later calls return the same pointer or throw the same
 * text. openReportingFailure() wraps it to pass a failure on to the process-wide handler, while
 * loadModuleAhead() only loads the library and touches no ModuleLoader.
 */
#include "platform/modules/module_loader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>
#include <QTimer>

#include "utils/waiting_threads.h"

namespace {

std::function<void(const QString&)>& moduleFailureHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

}  // namespace

ModuleLoader::ModuleLoader(QString title, QString fileName, QStringList folders,
                           const char* entryName, int interfaceVersion)
    : _title(std::move(title)),
      _fileName(std::move(fileName)),
      _folders(std::move(folders)),
      _entryName(entryName),
      _interfaceVersion(interfaceVersion) {}

// QLibrary leaves the library loaded: the objects the module made may outlive the loader.
ModuleLoader::~ModuleLoader() = default;

QString findModule(const QString& fileName, const QStringList& folders) {
  for (const QString& folder : folders) {
    const QString candidate = QDir(folder).filePath(fileName);
    // The earlier folder wins when several hold the file; a directory of that name does not count.
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return {};
}

void* ModuleLoader::open() {
  if (_module) return _module;
  if (!_failure) {
    // A failing step records its reason here and falls through to the warning and the throw below,
    // so the warning is logged once per loader.
    const auto fail = [this](const QString& reason) {
      _failure = QStringLiteral("%1 (%2) nejde načíst: %3").arg(_title, _fileName, reason);
    };
    using Entry = void* (*)(int);
    const QString path = findModule(_fileName, _folders);
    if (path.isEmpty()) {
      fail(QStringLiteral("soubor chybí (hledán v %1).").arg(_folders.join(QStringLiteral(", "))));
    } else {
      _library = std::make_unique<QLibrary>(path);
      _library->setLoadHints(QLibrary::PreventUnloadHint);
      if (!_library->load()) {
        fail(_library->errorString());
      } else if (auto entry = reinterpret_cast<Entry>(_library->resolve(_entryName)); !entry) {
        fail(QStringLiteral("%1 nemá vstupní funkci %2.").arg(path, QLatin1String(_entryName)));
      } else if (void* module = entry(_interfaceVersion); !module) {
        fail(QStringLiteral("%1 patří k jiné verzi aplikace.").arg(path));
      } else {
        _module = module;
        return _module;
      }
    }
    qWarning().noquote() << *_failure;
  }
  throw ModuleUnavailable(_failure->toStdString());
}

QStringList moduleFolders() {
  const QString here = QCoreApplication::applicationDirPath();
  // cleanPath folds the "..": with ../lib/orvik, an executable in /usr/bin gives /usr/lib/orvik.
  return {here, QDir::cleanPath(QDir(here).filePath(QStringLiteral(ORVIK_MODULE_INSTALL_DIR)))};
}

void loadModuleAhead(const QString& fileName) {
  const QString path = findModule(fileName, moduleFolders());
  if (path.isEmpty()) return;
  // Only the library, as QLibrary opens it, so nothing here is shared with the loader; the handle
  // is never closed: the module stays for the process.
  waitingThreads().start([file = QFile::encodeName(path)] { dlopen(file.constData(), RTLD_LAZY); });
}

void* openReportingFailure(ModuleLoader& loader) {
  try {
    return loader.open();
  } catch (const ModuleUnavailable& error) {
    static QStringList reported;
    const QString text = QString::fromUtf8(error.what());
    // Texts are compared, not loaders, so the same failure is told once per process. Without an
    // application object nothing is recorded, and a later call can still report it.
    if (!reported.contains(text) && QCoreApplication::instance()) {
      reported << text;
      // The handler is looked up when the timer fires, so one set after the failure but before
      // that event still gets the text.
      QTimer::singleShot(0, QCoreApplication::instance(), [text] {
        if (moduleFailureHandler()) moduleFailureHandler()(text);
      });
    }
    throw;
  }
}

void setModuleFailureHandler(std::function<void(const QString& text)> handler) {
  moduleFailureHandler() = std::move(handler);
}
