/*
 * Checks how attachments are linked to diary events and how they are named and shown. The linking
 * tests script one server reply per event and attachment pair, run the request task, and compare
 * how many links were new, already there or failed. The remaining tests call plain functions that
 * build the summary text, the upload file name, and the image path and cache URLs. The image test
 * also sets the process-wide base URL and resets it when done.
 */
#include "services/diary/event_attachments.h"

#include <gtest/gtest.h>

#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

class EventAttachmentLinkTest : public EndpointTest {};

TEST_F(EventAttachmentLinkTest, CountsConfirmedExistingAndFailedLinks) {
  // The path holds the event id and then the attachment id. Attachments 1 to 3 cover one outcome
  // each: a confirmed 201 is a new link, a 409 means the link already exists, and no answer is a
  // failure.
  server.on("PUT", "/data/attachments/9/1", reply(201, Json{{"success", true}}));
  server.on("PUT", "/data/attachments/9/2", reply(409, Json{{"error", "already"}}));
  server.on("PUT", "/data/attachments/9/3", [](const RecordedRequest&) {
    ScriptedReply held = ScriptedReply::json(201, Json{{"success", true}});
    held.never = true;  // never answers: the request times out
    return held;
  });
  server.on("PUT", "/data/attachments/9/4", reply(200, Json{{"success", true}}));
  // A 201 whose body does not confirm success is not counted as a new link. It goes to the already
  // linked ones, which is why the second result below starts with 0.
  server.on("PUT", "/data/attachments/9/5", reply(201, Json{{"data", Json::object()}}));
  // Short enough for the unanswered one to fail soon, long enough for the answered ones on a
  // loaded machine.
  api->client().setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));

  const EventAttachmentLinkResult three = runTask(linkAttachmentsToEvent(api.get(), {1, 2, 3}, 9));
  EXPECT_EQ(three, (EventAttachmentLinkResult{1, 1, 1}));
  EXPECT_EQ(three.summary(), QStringLiteral("1 přiřazeno, 1 již přiřazeno, 1 selhalo"));

  const EventAttachmentLinkResult others = runTask(linkAttachmentsToEvent(api.get(), {4, 5}, 9));
  EXPECT_EQ(others, (EventAttachmentLinkResult{0, 1, 1})) << "a 200 counts as failed";

  // One attachment to many events: the event id comes first in the path.
  server.on("PUT", "/data/attachments/7/4", reply(201, Json{{"success", true}}));
  // The roles are swapped here, one attachment and a list of events, yet the request must still go
  // to event 7, attachment 4.
  EXPECT_EQ(runTask(linkAttachmentToEvents(api.get(), 4, {7})),
            (EventAttachmentLinkResult{1, 0, 0}));
}

TEST(EventAttachmentSummary, ListsOnlyWhatHappened) {
  // Null and empty QStrings compare equal, so this accepts either.
  EXPECT_EQ(buildEventAttachmentLinkSummary(0, 0, 0), QString());
  EXPECT_EQ(buildEventAttachmentLinkSummary(2, 0, 0), QStringLiteral("2 již přiřazeno"));
  // The arguments come as already linked, failed, new, while the text puts new ones first. So (0,
  // 3, 1) reads as 1 new and 3 failed, and the zero count is left out.
  EXPECT_EQ(buildEventAttachmentLinkSummary(0, 3, 1), QStringLiteral("1 přiřazeno, 3 selhalo"));
}

TEST(EventAttachmentFileName, GalleryKeepsTheNameCameraBuildsOne) {
  // A fixed time makes the stamp in the camera names predictable.
  const QDateTime at(QDate(2025, 7, 14), QTime(9, 30, 5));
  // A gallery file keeps its last path segment unchanged, including the space and the upper-case
  // extension. Backslashes separate folders just as slashes do.
  EXPECT_EQ(buildEventAttachmentFileName(QStringLiteral("C:\\pics\\IMG 1.JPG"), {},
                                         AttachmentSource::gallery, QStringLiteral("foto"), at),
            QStringLiteral("IMG 1.JPG"));
  EXPECT_EQ(buildEventAttachmentFileName(QStringLiteral("/a/b/c.png"), {},
                                         AttachmentSource::gallery, QStringLiteral("foto"), at),
            QStringLiteral("c.png"));
  // The camera name is built from the prefix, the lower-cased person name, the date and time, and
  // the lower-cased extension. The space and both accented letters each turn into an underscore,
  // so "Ab Čáp" becomes "ab___p".
  EXPECT_EQ(buildEventAttachmentFileName(QStringLiteral("/tmp/rec.MP4"), QStringLiteral("Ab Čáp"),
                                         AttachmentSource::camera, QStringLiteral("video"), at),
            QStringLiteral("video_ab___p_20250714_093005.mp4"));
  // A dot in a folder is no extension of the file.
  EXPECT_EQ(buildEventAttachmentFileName(QStringLiteral("/home/x.y/capture"), QStringLiteral("ab"),
                                         AttachmentSource::camera, QStringLiteral("foto"), at),
            QStringLiteral("foto_ab_20250714_093005."));
}

TEST(EventAttachmentImages, TilesAndCacheUrlsFollowTheSizes) {
  // The base URL is shared by the whole process, so the reset at the end keeps it from leaking
  // into other tests. Only EXPECT checks are used in between, so a failed one does not skip that
  // reset.
  ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example"));
  EventAttachment video;
  video.sName = QStringLiteral("v.mp4");
  video.sUrlFull = QStringLiteral("/media/v.mp4");
  video.sMediaType = QStringLiteral("video");
  video.sUrlSmall = QStringLiteral("/media/v_s.jpg");
  // The small image is set at this point, but a video tile uses neither that nor the full file.
  EXPECT_EQ(eventAttachmentImagePath(video), std::nullopt) << "no thumbnail: nothing to load";
  video.sUrlThumbnail = QStringLiteral("/media/v_t.jpg");
  EXPECT_EQ(eventAttachmentImagePath(video), QStringLiteral("/media/v_t.jpg"));
  EventAttachment photo;
  photo.sName = QStringLiteral("p.jpg");
  photo.sUrlFull = QStringLiteral("/media/p.jpg");
  EXPECT_EQ(eventAttachmentImagePath(photo), QStringLiteral("/media/p.jpg"));
  // The full image alone is no generated preview. Setting the mini size below turns the answer to
  // true.
  EXPECT_FALSE(hasGeneratedEventAttachmentPreviewForFileName({video, photo}, photo.sName));
  photo.sUrlMini = QStringLiteral("/media/p_m.jpg");
  // The mini size does not replace the full image on the tile.
  EXPECT_EQ(eventAttachmentImagePath(photo), QStringLiteral("/media/p.jpg"));
  EXPECT_TRUE(hasGeneratedEventAttachmentPreviewForFileName({video, photo}, photo.sName));
  // Sizes that are not set add no URL, and each stored path is prefixed with the base URL.
  EXPECT_EQ(buildEventAttachmentCacheUrls(photo),
            (QStringList{QStringLiteral("https://camp.example/media/p.jpg"),
                         QStringLiteral("https://camp.example/media/p_m.jpg")}));
  EXPECT_EQ(findEventAttachmentByFileName({video, photo}, QStringLiteral("x")), std::nullopt);
  ApiConfig::resetForTests();
}

}  // namespace
