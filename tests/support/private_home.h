#pragma once
// A home of its own under `root`: the XDG data, config, cache and state folders, the temporary
// folder and the working directory all point inside it, so preferences, boxes and logs never reach
// the real user's files or another run's. Used by the tests (a home per test) and by the screens'
// renderer (a home per account it signs in with).

#include <QDir>
#include <QSettings>
#include <QString>

namespace testing_support {

inline void enterPrivateHome(const QString& root) {
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    const QString dir = root + u'/' + QString::fromLatin1(var).toLower();
    QDir().mkpath(dir);
    qputenv(var, dir.toLocal8Bit());
  }
  QDir().mkpath(root + QStringLiteral("/tmp"));
  qputenv("TMPDIR", (root + QStringLiteral("/tmp")).toLocal8Bit());
  // QSettings caches its paths; make it read the new config home.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     root + QStringLiteral("/xdg_config_home"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     root + QStringLiteral("/xdg_config_home"));
  QDir::setCurrent(root);
}

}  // namespace testing_support
