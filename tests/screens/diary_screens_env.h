#pragma once
// The diary screens over a real local database (fresh boxes in the test's private home), a data
// provider on it, a fixed clock and a window with a page stack, so a screen can be pushed, closed
// and its snack bars read.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app_navigator.h"
#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/data_provider.h"
#include "services/database_service.h"
#include "support/run_task.h"
#include "utils/clock.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

namespace diary_test {

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// The visible button of `root` with that text or accessible name.
inline QAbstractButton* button(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(root)) return b;
  }
  return nullptr;
}

// The visible labels of `root`, in creation order.
inline QStringList labelTexts(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

inline std::shared_ptr<Camper> camper(qint64 id, const QString& name, const QString& surname,
                                      const QString& group = {}, const QString& nickname = {}) {
  auto c = std::make_shared<Camper>();
  c->nId = id;
  c->sName = name;
  c->sSurname = surname;
  c->sGroupName = group;
  c->sNickname = nickname;
  return c;
}

class DiaryScreensEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::install(&clock);
    SecureStore::install(&secure);
    testing_support::runTask(database.init());
    data = std::make_unique<DataProvider>(&database);
    window = std::make_unique<QWidget>();
    window->resize(480, 820);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new AppNavigator(window.get());
    layout->addWidget(navigator);
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    navigator->push(home, QStringLiteral("/home"));
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void TearDown() override {
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data.reset();
    auto& store = qorm::Qorm();
    for (const std::string& name : store.openBoxNames()) {
      if (auto box = store.getBoxWithoutCheckInternal(name)) box->close();
    }
    AppLocalizations::setLocale(QStringLiteral("cs"));
    SecureStore::install(nullptr);
    Clock::install(nullptr);
  }

  // Stores the campers as a sync would and reloads the provider.
  void storeCampers(const RecordList<Camper>& campers) {
    testing_support::runTask(database.saveCampers(campers));
    testing_support::runTask(data->loadData());
  }

  // Pushes `page` over the home page and lets it lay out.
  template <class T>
  T* push(T* page) {
    navigator->push(page, QStringLiteral("/home/page"));
    QApplication::processEvents();
    return page;
  }

  QString snackBarText() {
    SnackBar* bar = SnackBarHost::of(window.get())->current();
    return bar ? bar->text() : QString();
  }

  ModalOverlay* overlay() { return ModalOverlay::topmost(window.get()); }

  FixedClock clock{QDateTime(QDate(2026, 7, 10), QTime(9, 0))};
  FakeSecureStore secure;
  DatabaseService database;
  std::unique_ptr<DataProvider> data;
  std::unique_ptr<QWidget> window;
  AppNavigator* navigator = nullptr;
};

}  // namespace diary_test
