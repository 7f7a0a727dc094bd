#pragma once
// The quiz screens' tests: the stand-in server with a signed-in leader, the real quiz holder over
// it, a window with a page stack, and scripted answers in the stand-in's quiz shapes.

#include <QLabel>
#include <QPushButton>

#include "devserver/dev_server.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/quiz_provider.h"
#include "screens/screen_window_env.h"
#include "support/served_client.h"

namespace quiz_test {

using devserver::Method;
using devserver::ScriptedAnswer;
using screen_test::button;
using screen_test::waitFor;

// A question of `options` options (ids id*10+1...), the first one right when `withCorrect`.
inline Json question(qint64 id, int options = 3, bool withCorrect = true) {
  Json list = Json::array();
  for (int i = 1; i <= options; ++i) {
    Json option = {{"nId", id * 10 + i}, {"sText", "Možnost " + std::to_string(i)}};
    if (withCorrect) option["bCorrect"] = i == 1;
    list.push_back(option);
  }
  return {{"nId", id},
          {"nPoints", 1},
          {"sText", "Otázka " + std::to_string(id)},
          {"sExplanation", "Proto."},
          {"aOptions", list}};
}

inline Json examOf(int questions, int limit) {
  Json list = Json::array();
  for (int i = 1; i <= questions; ++i) list.push_back(question(i, 3, false));
  return {{"aQuestions", list},
          {"nMaxScore", questions},
          {"nPassScore", questions / 2},
          {"nTimeLimitSec", limit}};
}

inline ScriptedAnswer ok(const Json& data) {
  return ScriptedAnswer{.status = 200, .body = json::dump(Json{{"data", data}})};
}

class QuizScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override { openWindow(); }
  void TearDown() override { closeWindow(); }

  // Pushes `page` over a first page, so that it can be closed, and shows the window.
  template <class Page>
  Page* show(Page* page) {
    if (navigator->pages().isEmpty()) navigator->push(new QWidget, QStringLiteral("/home/quiz"));
    navigator->push(page, QStringLiteral("/home/quiz/page"));
    showWindow();
    return page;
  }
  int requests(const char* method, const QString& path) {
    return client.server.countRequests(QString::fromLatin1(method), path);
  }
  QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  QuizProvider quiz{client.api.get()};
};

}  // namespace quiz_test
