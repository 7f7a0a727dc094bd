#pragma once
// The drawing games' hub over the stand-in server and its referee: the leader "jana" (id 7)
// signed in with a real holder, a second player of the same server with a client of their own,
// the campers in a real local database, and a window with a page stack.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "providers/creative_games_provider.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/diary/diary_screens_env.h"
#include "screens/drawing/drawing_games_screen.h"
#include "support/served_client.h"
#include "support/stand_in_player.h"

namespace drawing_test {

using screen_test::waitFor;
using testing_support::runTask;

// Another player on the same stand-in.
struct OtherPlayer : testing_support::StandInPlayer {
  OtherPlayer(testing_support::ServedClient& client, qint64 id)
      : StandInPlayer(client.server, client.device, id, "eva") {}
};

class DrawingScreenEnv : public diary_test::DiaryScreensEnv {
 protected:
  void TearDown() override {
    screen = nullptr;
    diary_test::DiaryScreensEnv::TearDown();
  }

  DrawingGamesScreen::Services services() {
    DrawingGamesScreen::Services s;
    s.games = &games;
    s.data = data.get();
    s.userId = [] { return std::optional<QString>(QStringLiteral("7")); };
    FakeSecureStore* store = &tokens;
    s.accessToken = [store]() -> QCoro::Task<std::optional<QString>> {
      co_return store->values().value(QStringLiteral("access_token"));
    };
    s.openEditor = [this](std::optional<QString> base, QString name,
                          QSize size) -> QCoro::Task<std::optional<DrawingEditorResult>> {
      editorOpened.push_back({base, name, size});
      co_return editorAnswer;
    };
    return s;
  }
  // The hub pushed and its first load ended.
  DrawingGamesScreen* openHub() {
    screen = push(new DrawingGamesScreen(services()));
    EXPECT_TRUE(waitFor([&] {
      return !games.isLoading() &&
             server().countRequests(QStringLiteral("GET"),
                                    QStringLiteral("/api/v2/creative-games")) > 0;
    }));
    QApplication::processEvents();
    return screen;
  }
  devserver::DevServer& server() { return client.server; }
  // A drawing file to hand in.
  QString pictureFile(const QImage& image = {}) {
    const QString path = dir.filePath(QStringLiteral("turn%1.png").arg(++files));
    QImage picture = image.isNull() ? QImage(8, 8, QImage::Format_RGB32) : image;
    if (image.isNull()) picture.fill(Qt::red);
    picture.save(path, "PNG");
    return path;
  }

  struct EditorOpening {
    std::optional<QString> base;
    QString fileName;
    QSize size;
  };

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  CreativeGamesProvider games{client.api.get()};
  DrawingGamesScreen* screen = nullptr;
  std::vector<EditorOpening> editorOpened;
  std::optional<DrawingEditorResult> editorAnswer;
  QTemporaryDir dir;
  int files = 0;
};

}  // namespace drawing_test
