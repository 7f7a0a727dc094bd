// The views that load the server's pictures with the bearer token, against a server of our own and
// a hostile one beside it: whatever path the server sends, the token reaches only our server, and a
// path naming another host is not requested at all.

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "config/api_config.h"
#include "config/media_request.h"
#include "screens/chat/chat_conversation_screen.h"
#include "services/attachments/attachment_refresh.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"
#include "widget_test_support.h"
#include "widgets/attachments/attachments_list_content.h"
#include "widgets/campers/person_detail_views.h"
#include "widgets/chat/chat_bubble_delegate.h"
#include "widgets/common/network_image_view.h"
#include "widgets/dashboard/dashboard_karma_cards.h"

namespace {

using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

const QString kOriginTestToken = QStringLiteral("secret-token");

class MediaTokenOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto picture = [](const RecordedRequest&) {
      return ScriptedReply::text(200, widget_test::pngBytes(Qt::blue), "image/png");
    };
    own.fallback(picture);
    hostile.fallback(picture);
    ApiConfig::setCurrentBaseUrl(own.baseUrl());
  }
  void TearDown() override { ApiConfig::resetForTests(); }

  // Paths a hostile server might send for a picture: each one names the hostile listener.
  QStringList hostilePaths() const {
    const QString authority = QStringLiteral("127.0.0.1:%1").arg(hostile.port());
    return {QStringLiteral("@") + authority + QStringLiteral("/p.png"),
            QStringLiteral("//") + authority + QStringLiteral("/p.png"),
            QStringLiteral("http://") + authority + QStringLiteral("/p.png"),
            QStringLiteral(":%1/p.png").arg(hostile.port()), QStringLiteral("p.png")};
  }

  std::optional<QByteArray> tokenAtOwn(const QString& path) const {
    const QList<RecordedRequest> found = own.requestsTo("GET", path);
    return found.isEmpty() ? std::nullopt : found.first().header("authorization");
  }

  ScriptedServer own;
  ScriptedServer hostile;
};

Camper originTestCamper(const QString& photo) {
  Camper camper;
  camper.nId = 7;
  camper.sName = QStringLiteral("Eva");
  camper.sSurname = QStringLiteral("Malá");
  camper.sProfileImage = photo;
  return camper;
}

TEST_F(MediaTokenOriginTest, EveryPictureViewSendsTheTokenOnlyToItsOwnServer) {
  std::vector<std::unique_ptr<QObject>> kept;
  AttachmentPreviewImages previews;
  previews.setToken(kOriginTestToken);
  struct Builder {
    const char* name;
    std::function<void(const QString& path)> load;
  };
  const Builder builders[] = {
      {"profile-card",
       [&](const QString& path) {
         kept.push_back(std::make_unique<PersonProfileCard>(
             originTestCamper(path), kOriginTestToken, PersonProfileCard::Callbacks{}));
       }},
      {"dashboard-stats",
       [&](const QString& path) {
         kept.push_back(std::make_unique<DashboardPersonalStatsCard>(
             originTestCamper(path), std::nullopt, 0, kOriginTestToken, std::function<void()>{},
             std::function<void()>{}));
       }},
      {"gallery-preview", [&](const QString& path) { previews.picture(path); }},
      {"edit-download",
       [&](const QString& path) {
         EventAttachment attachment;
         attachment.nId = 1;
         attachment.sName = QStringLiteral("p.png");
         attachment.sUrlFull = path;
         try {
           testing_support::runTask(downloadEditableAttachmentImage(kOriginTestToken, attachment));
         } catch (const std::exception&) {
         }
       }},
  };
  for (const Builder& builder : builders) {
    for (const QString& path : hostilePaths()) builder.load(path);
    const QString control = QStringLiteral("/media/%1.png").arg(QString::fromUtf8(builder.name));
    builder.load(control);
    ASSERT_TRUE(testing_support::waitFor([&] { return tokenAtOwn(control).has_value(); }))
        << builder.name;
    EXPECT_EQ(tokenAtOwn(control), "Bearer " + kOriginTestToken.toUtf8()) << builder.name;
    EXPECT_TRUE(hostile.requests().isEmpty()) << builder.name;
  }
  // The refused paths show the placeholder: no picture view at all on the cards.
  const Camper hostileCamper = originTestCamper(hostilePaths().first());
  EXPECT_TRUE(PersonProfileCard(hostileCamper, kOriginTestToken, {})
                  .findChildren<NetworkImageView*>()
                  .isEmpty());
  EXPECT_TRUE(DashboardPersonalStatsCard(hostileCamper, std::nullopt, 0, kOriginTestToken, {}, {})
                  .findChildren<NetworkImageView*>()
                  .isEmpty());
  EXPECT_TRUE(previews.failed(hostilePaths().first()));
}

TEST_F(MediaTokenOriginTest, ChatPicturesStayOnTheServerAndAForeignAddressGetsNoToken) {
  // An attachment's file name is glued below "/media/small/": whatever it holds, the host stays.
  for (const QString& file : hostilePaths()) {
    const MediaRequest request = ChatBubbleDelegate::thumbnailRequest(file, kOriginTestToken);
    EXPECT_TRUE(isSameOrigin(request.url, QUrl(own.baseUrl()))) << file.toStdString();
    EXPECT_EQ(request.headers.size(), 1) << file.toStdString();
  }
  // The viewer given an address on another server loads it without the token.
  const QString foreign = QStringLiteral("http://127.0.0.1:%1/media/full.png").arg(hostile.port());
  ChatAttachmentViewerScreen viewer(foreign, kOriginTestToken);
  ChatAttachmentViewerScreen ownViewer(own.baseUrl() + QStringLiteral("/media/full.png"),
                                       kOriginTestToken);
  ASSERT_TRUE(testing_support::waitFor([&] {
    return !hostile.requests().isEmpty() && tokenAtOwn(QStringLiteral("/media/full.png"));
  }));
  EXPECT_EQ(hostile.requests().first().header("authorization"), std::nullopt);
  EXPECT_EQ(tokenAtOwn(QStringLiteral("/media/full.png")), "Bearer " + kOriginTestToken.toUtf8());
}

}  // namespace
