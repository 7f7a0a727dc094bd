// Polls, wishes and report jobs against the stand-in server: one vote per user, closed polls
// refuse votes, only managers list wishes, and a job moves from queued to done while it is polled
// and then downloads with the bearer header into the private folder, opened from there.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include "auth_test_env.h"
#include "models/diary/paginated_events.h"
#include "models/diary/poll.h"
#include "models/reports/report_job.h"
#include "models/wish_box/wish.h"
#include "platform/http/http_types.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "services/downloads/private_download.h"
#include "services/report_download_service.h"
#include "support/wait_until.h"

using testing_support::runTask;

namespace {

using auth_test::kCamper;
using auth_test::kLeader;

// The tests act as a leader and a camper in turn and check what the server grants or refuses each.
// A sign-in changes whose rights apply to the calls after it, so the order of the signIn calls is
// part of each test. Refusals are checked by status through refused(): 403 where the user lacks
// the right, 409 where a vote can no longer be taken. Ids come from the server's own answers and
// are passed on to the later calls.
class PollWishReportE2E : public auth_test::AuthTestEnv {};

// Takes a callable rather than a finished task, so that the request is both made and run inside
// the try. Success and a failure with another status both give false; an exception of any other
// type passes through to the test.
template <class Call>
bool refused(Call call, int status) {
  try {
    runTask(call());
  } catch (const http::RequestFailure& failure) {
    return failure.statusCode() == status;
  }
  return false;
}

TEST_F(PollWishReportE2E, OneVotePerUserAndClosedPollsRefuseVotes) {
  signIn(kLeader);
  runTask(
      api->createPoll(QStringLiteral("Kam?"), {QStringLiteral("Les"), QStringLiteral("Louka")}));
  Poll poll = Poll::fromJson(runTask(api->fetchPolls()).first());
  const qint64 first = poll.aOptions[0].nId;
  const Json voted = runTask(api->votePoll(poll.nId, first));
  EXPECT_EQ(voted["aOptions"][0]["nVotes"], 1);
  EXPECT_TRUE(refused([&]() { return api->votePoll(poll.nId, first); }, 409));

  signIn(kCamper);
  EXPECT_TRUE(refused([&]() { return api->closePoll(poll.nId); }, 403));
  signIn(kLeader);
  runTask(api->closePoll(poll.nId));
  signIn(kCamper);
  // The camper has not voted before, so this 409 comes from the closed poll and not from the rule
  // of one vote per user. The missing nMyVote below confirms that the refused vote was not
  // counted.
  EXPECT_TRUE(refused([&]() { return api->votePoll(poll.nId, first); }, 409));
  poll = Poll::fromJson(runTask(api->fetchPolls()).first());
  EXPECT_TRUE(poll.bClosed);
  EXPECT_FALSE(poll.nMyVote.has_value());
}

TEST_F(PollWishReportE2E, TheEventListShowsPollsAmongTheEventsButASyncDoesNot) {
  signIn(kLeader);
  runTask(
      api->createPoll(QStringLiteral("Kam?"), {QStringLiteral("Les"), QStringLiteral("Louka")}));
  const PaginatedEvents page = runTask(api->fetchEvents(1));
  qsizetype polls = 0;
  for (const FeedItem& item : page.feedItems) {
    if (const auto* poll = std::get_if<PollFeedItem>(&item)) {
      ++polls;
      EXPECT_EQ(poll->poll->sQuestion, QStringLiteral("Kam?"));
    }
  }
  EXPECT_EQ(polls, 1);
  ASSERT_FALSE(page.feedItems.isEmpty());
  EXPECT_TRUE(std::holds_alternative<PollFeedItem>(page.feedItems.first()))
      << "the newest entry comes first";
  // The feed holds events and polls together, while `events` leaves the polls out: with one poll,
  // a feed of n items has n - 1 events.
  EXPECT_EQ(page.events.size(), page.feedItems.size() - 1) << "the poll is no event";
  // The time passed as second argument makes this the request of a sync.
  const PaginatedEvents sync =
      runTask(api->fetchEvents(1, QStringLiteral("2000-01-01T00:00:00.000Z")));
  for (const FeedItem& item : sync.feedItems)
    EXPECT_TRUE(std::holds_alternative<EventFeedItem>(item));
}

TEST_F(PollWishReportE2E, OnlyManagersReadAndDeleteWishes) {
  signIn(kCamper);
  // Sending is open to a camper; only reading the list is refused, as the next check shows.
  runTask(api->sendWish(QStringLiteral("Víc her"), WishType::complaint));
  EXPECT_TRUE(refused([&]() { return api->fetchWishes(); }, 403));
  signIn(kLeader);
  const QList<Json> wishes = runTask(api->fetchWishes());
  ASSERT_EQ(wishes.size(), 1);
  const Wish wish = Wish::fromJson(wishes[0]);
  EXPECT_EQ(wish.sType, WishType::complaint);
  EXPECT_FALSE(wishes[0].contains("nPersonId"));  // the sender is not kept
  runTask(api->deleteWish(wish.nId));
  EXPECT_TRUE(runTask(api->fetchWishes()).isEmpty());
}

TEST_F(PollWishReportE2E, AJobRunsToDoneAndDownloadsWithTheHeaderIntoThePrivateFolder) {
  signIn(kLeader);
  ReportJob job = runTask(api->createReportJob({20, 21}, true, QStringLiteral("zip"), 2024));
  EXPECT_EQ(job.status, ReportJobStatus::pending);
  QList<ReportJobStatus> seen;
  // Five polls at most, so a job that never finishes fails the checks below instead of hanging the
  // test. The job starts as pending, so at least one status is recorded and the first must be
  // running.
  for (int i = 0; i < 5 && job.status != ReportJobStatus::done; ++i) {
    job = runTask(api->fetchReportJob(job.nId));
    seen << job.status;
  }
  EXPECT_EQ(seen.first(), ReportJobStatus::running);
  EXPECT_EQ(job.status, ReportJobStatus::done);
  // The job was created for two ids, 20 and 21, and both are counted as done.
  EXPECT_EQ(job.done, 2);
  EXPECT_EQ(runTask(api->fetchReportJobs()).size(), 1);

  // A job without any ids is accepted when created and shows as failed at the first poll. It comes
  // after the list check above, which expects a single job.
  const ReportJob empty = runTask(api->createReportJob({}, false, QStringLiteral("pdf")));
  EXPECT_EQ(runTask(api->fetchReportJob(empty.nId)).status, ReportJobStatus::failed);

  const std::optional<QString> token = runTask(auth->getAccessToken());
  ASSERT_TRUE(token);
  FakeUrlOpener opener;
  // The fake opener records URLs instead of opening them. It is a local object, so it is
  // uninstalled right after the download, before any ASSERT can leave the test.
  UrlOpener::install(&opener);
  ReportDownloadService downloads(auth.get());
  runTask(downloads.downloadAndOpen(job));
  UrlOpener::install(nullptr);
  ASSERT_EQ(opener.opened.size(), 1);
  const QUrl opened = opener.opened.first();
  EXPECT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
  EXPECT_FALSE(opened.toString(QUrl::FullyEncoded).contains(*token));
  EXPECT_EQ(QFileInfo(opened.toLocalFile()).absolutePath(), privateDownloadDir());
  EXPECT_EQ(QFileInfo(opened.toLocalFile()).fileName(),
            QStringLiteral("vysvedceni-%1.zip").arg(job.nId));
  QFile file(opened.toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A zip archive starts with the letters PK, so this tells a real archive from an error page
  // saved under the name.
  EXPECT_TRUE(file.readAll().startsWith("PK"));

  // A token in the query no longer opens it: nothing accepts a URL that would carry one.
  QNetworkAccessManager network;
  // A plain network manager adds no bearer header, so the valid token in the query is the only
  // credential sent, and the 401 shows that it does not count.
  QNetworkReply* reply = network.get(
      QNetworkRequest(QUrl(server.url().toString(QUrl::StripTrailingSlash) +
                           QStringLiteral("/api/v2/reports/%1/download?token=").arg(job.nId) +
                           QString::fromLatin1(QUrl::toPercentEncoding(*token)))));
  testing_support::waitUntil([reply] { return reply->isFinished(); });
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
  reply->deleteLater();
}

}  // namespace
