// The private download: the bearer header only to the current server, the file only inside the
// owner-only folder whatever name the server gives, nothing kept or opened after a failure, and
// only the local file's address handed to the desktop.

#include "services/downloads/private_download.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/api_config.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "support/run_task.h"
#include "support/scripted_server.h"

namespace {

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

const QString kPrivateDownloadTestToken = QStringLiteral("secret-token");

ScriptedReply documentNamed(const QByteArray& disposition) {
  ScriptedReply reply = ScriptedReply::text(200, "%PDF-1.4\n", "application/pdf");
  // An empty disposition leaves the header out altogether, so the download has to use the caller's
  // fallback name.
  if (!disposition.isEmpty())
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition", disposition));
  return reply;
}

// The fallback name and the accepted extensions. A server name with another extension, or with
// none, is kept without it and gets .pdf.
PrivateDownloadNaming pdfNaming() {
  return {QStringLiteral("doklad.pdf"), {QStringLiteral("pdf")}};
}

class PrivateDownloadTest : public ::testing::Test {
 protected:
  // The reset drops settings left by an earlier test. Making the scripted server the current one
  // is what entitles it to the bearer header.
  void SetUp() override {
    ApiConfig::resetForTests();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    UrlOpener::install(&opener);
  }
  void TearDown() override {
    UrlOpener::install(nullptr);
    ApiConfig::resetForTests();
  }
  // Hidden and system files are included, so a partial download under a dotted name would be found
  // as well. Subfolders are not listed.
  QStringList filesInFolder() const {
    return QDir(privateDownloadDir())
        .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  ScriptedServer server;
  FakeUrlOpener opener;
};

TEST_F(PrivateDownloadTest, ServerNamesStayInsideTheOwnerOnlyFolderWithAnExpectedExtension) {
  struct Case {
    const char* disposition;
    const char* kept;
  };
  // Only the last part of a path survives, after quoting and percent-encoding are undone. A name
  // of two dots leaves nothing usable, so the fallback is taken. An accepted extension is
  // recognised in capitals and kept that way, while accents are removed and the space becomes an
  // underscore.
  const Case cases[] = {
      {"attachment; filename=\"../../x.sh\"", "x.pdf"},
      {"attachment; filename=/etc/passwd", "passwd.pdf"},
      {"attachment; filename*=UTF-8''..%2F..%2F.config%2Fautostart%2Fa.desktop", "a.pdf"},
      {"attachment; filename=\"..\\\\..\\\\win.ini\"", "win.pdf"},
      {"attachment; filename=\"..\"", "doklad.pdf"},
      {"attachment; filename*=UTF-8''Vysv%C4%9Bd%C4%8Den%C3%AD%202024.PDF", "Vysvedceni_2024.PDF"},
      {"", "doklad.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    server.on("GET", QStringLiteral("/media/doc"), documentNamed(c.disposition));
    const QString path = runTask(downloadPrivately(
        buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken), pdfNaming()));
    const QFileInfo file(path);
    EXPECT_EQ(file.absolutePath(), privateDownloadDir());
    EXPECT_EQ(file.fileName(), QString::fromUtf8(c.kept));
    // The nine bytes of the scripted body, line end included.
    EXPECT_EQ(file.size(), 9);
    // Two cases end as doklad.pdf; without the removal the second would find the name taken and
    // get a numbered one.
    QFile::remove(path);
  }
  const QFileInfo folder(privateDownloadDir());
  // Keeps only the bits of the group and of others, which must all be off; the owner's own
  // permissions are not judged.
  EXPECT_EQ(folder.permissions() &
                (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
  EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(u' ').toStdString();
}

TEST_F(PrivateDownloadTest, ASecondFileOfTheSameNameGetsAFreeNameAndTheFirstStays) {
  server.on("GET", QStringLiteral("/media/doc"), documentNamed("attachment; filename=a.pdf"));
  const MediaRequest request =
      buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken);
  const QString first = runTask(downloadPrivately(request, pdfNaming()));
  // The same request again: the number goes between the name and the extension, and the first file
  // is not overwritten.
  const QString second = runTask(downloadPrivately(request, pdfNaming()));
  EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("a.pdf"));
  EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("a-2.pdf"));
  EXPECT_TRUE(QFileInfo::exists(first));
}

TEST_F(PrivateDownloadTest, TheHeaderGoesOnlyToTheCurrentServerAndTheOpenerGetsTheLocalFile) {
  server.on("GET", QStringLiteral("/media/doc.pdf"), documentNamed({}));
  const QString path = runTask(downloadAndOpenPrivately(
      buildMediaRequest(QStringLiteral("/media/doc.pdf"), kPrivateDownloadTestToken), pdfNaming()));
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests().first().header("authorization"),
            QByteArray("Bearer ") + kPrivateDownloadTestToken.toUtf8());
  EXPECT_EQ(server.requests().first().target, QStringLiteral("/media/doc.pdf"));
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened.first(), QUrl::fromLocalFile(path));

  // A path that turns the address into another server's never takes the token there.
  ScriptedServer other;
  other.on("GET", QStringLiteral("/x.pdf"), documentNamed({}));
  // Appended to a base address, the at sign turns the real host into the user part of the URL and
  // makes the other server the host.
  const QString elsewhere = QStringLiteral("@127.0.0.1:%1/x.pdf").arg(other.port());
  try {
    runTask(downloadAndOpenPrivately(buildMediaRequest(elsewhere, kPrivateDownloadTestToken),
                                     pdfNaming()));
  } catch (const std::exception&) {
    // Refusing such a path outright is as good as fetching it without the header.
  }
  // If the path was refused there are no requests and the loop passes; if it was fetched, the
  // request must come without the header.
  for (const auto& request : other.requests()) EXPECT_FALSE(request.header("authorization"));
  // The list still holds the address from the first download, so that one is checked for the token
  // too.
  for (const QUrl& url : opener.opened) {
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(kPrivateDownloadTestToken));
  }
}

TEST_F(PrivateDownloadTest, AFailedDownloadFailsKeepsNothingAndOpensNothing) {
  const ScriptedReply cutShort = [] {
    ScriptedReply reply = ScriptedReply::text(200, QByteArray(4096, 'x'), "application/pdf");
    reply.chunkBytes = 1024;
    reply.closeAfterHead = true;
    return reply;
  }();
  struct Case {
    const char* label;
    ScriptedReply reply;
  };
  const Case cases[] = {
      {"not found", ScriptedReply::text(404, "gone")},
      {"not ready", ScriptedReply::json(409, Json{{"error", "not ready"}})},
      {"server error", ScriptedReply::empty(500)},
      {"dropped", ScriptedReply::dropped()},
      {"cut short", cutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.on("GET", QStringLiteral("/media/doc"), c.reply);
    EXPECT_ANY_THROW(runTask(downloadAndOpenPrivately(
        buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken), pdfNaming())));
  }
  // An empty path without a token has to fail as well, before anything is opened.
  EXPECT_ANY_THROW(runTask(downloadAndOpenPrivately(buildMediaRequest({}, {}), pdfNaming())));
  EXPECT_TRUE(opener.opened.isEmpty());
  EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(u' ').toStdString();
}

// A server that drips its answer, or sends more than any document, cannot hold the download or
// fill the disk: both fail and leave nothing.
TEST_F(PrivateDownloadTest, ADrippingOrOversizedAnswerFailsWithinItsLimits) {
  // The limits are shared by the whole process and changed in place through the returned
  // reference, so a copy is kept and put back at the end.
  const PrivateDownloadLimits saved = privateDownloadLimits();
  // Small enough for a quick test: 300 ms for a download and 8192 bytes for a file.
  privateDownloadLimits() = {std::chrono::milliseconds(300), 8 * 1024};
  const auto streamed = [](qsizetype bytes, int intervalMs, bool announced) {
    ScriptedReply reply = ScriptedReply::text(200, QByteArray(bytes, 'x'), "application/pdf");
    reply.chunkBytes = 512;
    reply.chunkIntervalMs = intervalMs;
    reply.withContentLength = announced;
    return reply;
  };
  struct Case {
    const char* label;
    ScriptedReply reply;
  };
  const Case cases[] = {
      {"a drip", streamed(4096, 100, true)},
      {"announced too large", streamed(64 * 1024, 1, true)},
      {"grows too large", streamed(64 * 1024, 1, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.on("GET", QStringLiteral("/media/doc"), c.reply);
    EXPECT_ANY_THROW(runTask(downloadPrivately(
        buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken), pdfNaming())));
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(u' ').toStdString();
  }
  // Within both the file arrives.
  server.on("GET", QStringLiteral("/media/doc"), streamed(4096, 1, true));
  // The same 4096 bytes as in the drip, but 1 ms apart, so only the speed makes the difference.
  EXPECT_FALSE(runTask(downloadPrivately(buildMediaRequest(QStringLiteral("/media/doc"),
                                                           kPrivateDownloadTestToken),
                                         pdfNaming()))
                   .isEmpty());
  privateDownloadLimits() = saved;
}

// What one user opened is not the next one's to find.
TEST_F(PrivateDownloadTest, ClearingEmptiesTheFolder) {
  server.on("GET", QStringLiteral("/media/doc"), documentNamed("attachment; filename=a.pdf"));
  runTask(downloadPrivately(
      buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken), pdfNaming()));
  // A subfolder shows that clearing removes more than plain files; the check below therefore lists
  // entries of all kinds.
  QDir(privateDownloadDir()).mkdir(QStringLiteral("inner"));
  ASSERT_FALSE(filesInFolder().isEmpty());
  clearPrivateDownloads();
  EXPECT_TRUE(QDir(privateDownloadDir())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .isEmpty());
}

TEST_F(PrivateDownloadTest, ARefusedFileFails) {
  server.on("GET", QStringLiteral("/media/doc"), documentNamed({}));
  // The download itself succeeds and only the opening is refused. This function reports that by
  // throwing, while openPrivateDownload() returns it as an outcome.
  opener.succeeds = false;
  EXPECT_THROW(runTask(downloadAndOpenPrivately(
                   buildMediaRequest(QStringLiteral("/media/doc"), std::nullopt), pdfNaming())),
               PrivateDownloadFailure);
}

// The screens tell the user what became of a file from the outcome alone: opened, waiting where it
// arrived when no program took it, or not there with a reason for the log (and nothing kept).
TEST_F(PrivateDownloadTest, TheOutcomeTellsOpenedUnopenedAndFailedApart) {
  struct Case {
    const char* label;
    ScriptedReply reply;
    bool openerTakesIt;
    bool unopened;
    bool failed;
  };
  const Case cases[] = {
      {"opened", documentNamed({}), true, false, false},
      {"no program for it", documentNamed({}), false, true, false},
      {"not found", ScriptedReply::text(404, "gone"), true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An unopened file stays in the folder, so without clearing, the failed case that follows
    // would find it and its check for an empty folder would fail.
    clearPrivateDownloads();
    server.on("GET", QStringLiteral("/media/doc"), c.reply);
    opener.succeeds = c.openerTakesIt;
    const PrivateOpenOutcome outcome = runTask(openPrivateDownload(
        buildMediaRequest(QStringLiteral("/media/doc"), kPrivateDownloadTestToken), pdfNaming()));
    // The two fields keep the cases apart: neither is set after a successful opening, unopened
    // holds the path of the waiting file, and failure holds the reason.
    EXPECT_EQ(outcome.unopened.has_value(), c.unopened);
    EXPECT_EQ(outcome.failure.has_value(), c.failed);
    if (outcome.unopened) {
      EXPECT_TRUE(QFileInfo(*outcome.unopened).isFile());
      EXPECT_EQ(QFileInfo(*outcome.unopened).absolutePath(),
                QFileInfo(privateDownloadDir()).absoluteFilePath());
    }
    if (c.failed) {
      EXPECT_FALSE(outcome.failure->isEmpty());
      EXPECT_TRUE(filesInFolder().isEmpty());
    }
  }
}

}  // namespace
