#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <memory>

#include "l10n/app_localizations.h"
#include "l10n/toolkit_translations.h"
#include "support/box_support.h"
#include "support/private_home.h"

namespace testing_support {
namespace {

std::unique_ptr<QTemporaryDir> gHome;
QString gOriginalCwd;
QString gBaseTemp;  // the machine's temporary folder, before any test replaced TMPDIR

class TestHomeListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    gHome = std::make_unique<QTemporaryDir>(gBaseTemp + QStringLiteral("/orvik-test-XXXXXX"));
    gOriginalCwd = QDir::currentPath();
    enterPrivateHome(gHome->path());
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // The tests of a suite share one process: boxes a test left open (the engine keeps them by
    // name) would otherwise be found again by the next test, with the records of a home that is
    // gone.
    closeAllBoxes();
    // Each test starts as the process did: the application's texts in their default language and
    // the toolkit's in its own, whichever language the test before it switched to. The switch's
    // change event is delivered here, to the widgets of the test that switched, not to the next.
    if (AppLocalizations::of().isEnglish() || !toolkitTranslationsLanguage().isEmpty()) {
      AppLocalizations::setLocale(QStringLiteral("cs"));
      applyToolkitTranslations(QStringLiteral("en"));
      QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::LanguageChange);
    }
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
