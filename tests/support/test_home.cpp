#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "support/box_support.h"

namespace testing_support {
namespace {

std::unique_ptr<QTemporaryDir> gHome;
QString gOriginalCwd;
QString gBaseTemp;  // the machine's temporary folder, before any test replaced TMPDIR

class TestHomeListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    gHome = std::make_unique<QTemporaryDir>(gBaseTemp + QStringLiteral("/orvik-test-XXXXXX"));
    const QString root = gHome->path();
    for (const char* var :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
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
    gOriginalCwd = QDir::currentPath();
    QDir::setCurrent(root);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // The tests of a suite share one process: boxes a test left open (the engine keeps them by
    // name) would otherwise be found again by the next test, with the records of a home that is
    // gone.
    closeAllBoxes();
    QDir::setCurrent(gOriginalCwd);
    gHome.reset();
  }
};

}  // namespace

QString testHome() { return gHome ? gHome->path() : QString(); }

void installTestHomes() {
  gBaseTemp = QDir::tempPath();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestHomeListener);
}

}  // namespace testing_support
