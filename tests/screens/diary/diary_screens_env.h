#pragma once
// The diary screens over a real local database (fresh boxes in the test's private home), a data
// provider on it, a fixed clock and a window with a page stack, so a screen can be pushed, closed
// and its snack bars read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <memory>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/diary/data_provider.h"
#include "screens/screen_window_env.h"
#include "services/storage/database_service.h"
#include "support/run_task.h"
#include "utils/clock.h"

namespace diary_test {

using screen_test::button;
using screen_test::waitFor;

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

class DiaryScreensEnv : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    Clock::install(&clock);
    SecureStore::install(&secure);
    testing_support::runTask(database.init());
    data = std::make_unique<DataProvider>(&database);
    openWindow();
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    navigator->push(home, QStringLiteral("/home"));
    showWindow();
  }

  void TearDown() override {
    closeWindow();
    data.reset();
    auto& store = qorm::Qorm();
    for (const std::string& name : store.openBoxNames()) {
      if (auto box = store.getBoxWithoutCheckInternal(name)) box->close();
    }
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

  FixedClock clock{QDateTime(QDate(2026, 7, 10), QTime(9, 0))};
  FakeSecureStore secure;
  DatabaseService database;
  std::unique_ptr<DataProvider> data;
};

}  // namespace diary_test
