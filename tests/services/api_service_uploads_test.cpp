// The upload endpoints of the server client: the chunked video upload (chunk sizes, exact lengths,
// the 201 rules, what a failure leaves behind) and the voice comment's walk through its audio
// content types.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "services/endpoint_fixture.h"
#include "support/test_home.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

// A scripted server answers the uploads while recording every request, and the tests compare what
// was sent with what the answers called for. The video tests share one handler for init, chunk and
// finalize and change its replies between calls. The voice tests queue refusals and then read from
// each recorded form which content type that attempt declared. Both work on files generated with a
// known byte pattern, so lengths and contents can be checked exactly.
constexpr qint64 kChunk = ApiService::kVideoChunkSize;

// The bytes follow (position * 7) % 251: 0, 7, 14 and so on, with position 36 giving 252 % 251 =
// 1. The pattern repeats every 251 bytes, which does not divide a power of two, so a chunk cut at
// the wrong offset shows up as different bytes. Size 0 still creates the file, empty.
QString writeSizedFile(const QString& name, qint64 size) {
  const QString path = QDir(testing_support::testHome()).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray block(1 << 20, '\0');
  for (qint64 written = 0; written < size;) {
    // The last block is cut to what remains, so 300 bytes are one write of 300 and the size comes
    // out exact.
    const qint64 n = std::min<qint64>(block.size(), size - written);
    for (qint64 i = 0; i < n; ++i) block[i] = static_cast<char>((written + i) * 7 % 251);
    file.write(block.constData(), n);
    written += n;
  }
  return path;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Whether this process still has `path` open.
bool isOpenHere(const QString& path) {
  // The links under /proc/self/fd hold resolved paths, so the path has to be resolved too before
  // comparing.
  const QString target = QFileInfo(path).canonicalFilePath();
  // Each open descriptor is a link in this directory. The System filter also lets through entries
  // such as sockets and pipes, whose targets are no regular files. The check relies on Linux:
  // without /proc the list is empty and the answer is false.
  for (const QFileInfo& fd :
       QDir(QStringLiteral("/proc/self/fd"))
           .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (fd.symLinkTarget() == target) return true;
  }
  return false;
}

class VideoUploadTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // The three steps share one path and differ only in the query, so a single handler tells them
    // apart and notes their order in steps. The replies are read when the request comes in, so a
    // test can change them at any time before the upload.
    server.on("POST", "/data/video-upload", [this](const RecordedRequest& request) {
      // Everything after the first "action=", so the action has to be the last parameter of the
      // query.
      const QString action = request.target.section(QStringLiteral("action="), 1);
      steps << action;
      if (action == QLatin1String("init")) return initReply;
      if (action == QLatin1String("chunk")) {
        // A chunk without the index header reads as -1, which is also the default of failChunk, so
        // it is answered with 500 and the upload fails instead of passing unnoticed.
        const int index = request.header("x-chunk-index").value_or("-1").toInt();
        return index == failChunk ? reply(500, {{"error", "disk full"}})
                                  : reply(200, {{"data", {{"received", index + 1}}}});
      }
      // Any action other than init and chunk ends here.
      return finalizeReply;
    });
  }

  QList<RecordedRequest> chunks() const {
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : server.requests()) {
      if (request.target.endsWith(QLatin1String("action=chunk"))) found << request;
    }
    return found;
  }

  // The pointer is optional: without it the progress values are dropped. The 60 seconds allow for
  // files of several chunks.
  qint64 upload(const QString& path, QList<double>* progress = nullptr) {
    return runTask(api->uploadVideo(5, path, QStringLiteral("clip.mp4"),
                                    [progress](double f) {
                                      if (progress) *progress << f;
                                    }),
                   std::chrono::seconds(60));
  }

  ScriptedReply initReply = reply(201, {{"data", {{"uploadId", "up-1"}}}});
  ScriptedReply finalizeReply = reply(201, {{"data", {{"attachmentId", 42}}}});
  int failChunk = -1;
  QStringList steps;
};

}  // namespace

TEST_F(VideoUploadTest, ChunksAreTenMebibytesWithTheirExactLengthAndIndex) {
  // One byte over the limit is the smallest file that needs a second chunk, and that chunk is a
  // single byte long.
  const QString path = writeSizedFile(QStringLiteral("clip.mp4"), kChunk + 1);
  QList<double> progress;
  EXPECT_EQ(upload(path, &progress), 42);

  EXPECT_EQ(steps, (QStringList{"init", "chunk", "chunk", "finalize"}));
  EXPECT_EQ(server.requests()[0].json(), (Json{{"originalName", "clip.mp4"},
                                               {"mimeType", "video/mp4"},
                                               {"totalSize", kChunk + 1},
                                               {"totalChunks", 2}}));
  const QList<RecordedRequest> sent = chunks();
  ASSERT_EQ(sent.size(), 2);
  const QByteArray whole = fileBytes(path);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const qint64 length = i == 0 ? kChunk : 1;
    EXPECT_EQ(sent[i].header("content-length"), QByteArray::number(length));
    EXPECT_EQ(sent[i].header("x-chunk-index"), QByteArray::number(i));
    EXPECT_EQ(sent[i].header("x-upload-id"), "up-1");
    EXPECT_EQ(sent[i].header("content-type"), "application/octet-stream");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a mismatch, a whole
    // chunk each.
    EXPECT_TRUE(sent[i].body == whole.mid(i * kChunk, length)) << "chunk bytes differ";
  }
  // One value after each chunk, 1/2 and 2/2; finalize adds none.
  EXPECT_EQ(progress, (QList<double>{0.5, 1.0}));
  EXPECT_EQ(server.requests().last().json(),
            (Json{{"uploadId", "up-1"}, {"eventId", 5}, {"sName", "clip.mp4"}}));
  // A finished upload must not keep the file open, or each one would cost a descriptor.
  EXPECT_FALSE(isOpenHere(path));
}

TEST_F(VideoUploadTest, AFileOfExactlyOneChunkOrNoneSendsThatManyChunks) {
  QList<double> progress;
  upload(writeSizedFile(QStringLiteral("one.mp4"), kChunk), &progress);
  EXPECT_EQ(steps, (QStringList{"init", "chunk", "finalize"}));
  EXPECT_EQ(chunks().value(0).header("content-length"), QByteArray::number(kChunk));
  EXPECT_EQ(progress, (QList<double>{1.0}));

  // Only the test's own lists are emptied; the server keeps its requests, which matters for the
  // index below.
  steps.clear();
  progress.clear();
  upload(writeSizedFile(QStringLiteral("empty.mp4"), 0), &progress);
  EXPECT_EQ(steps, (QStringList{"init", "finalize"}));
  // Requests 0 to 2 are init, chunk and finalize of the first upload, so index 3 is the init of
  // the empty file.
  EXPECT_EQ(server.requestsTo("POST", "/data/video-upload")[3].json()["totalChunks"], 0);
  // Progress is told per chunk, so a file without chunks reports nothing, not even 1.0.
  EXPECT_TRUE(progress.isEmpty());
}

TEST_F(VideoUploadTest, InitAndFinalizeAcceptOnly201) {
  const QString path = writeSizedFile(QStringLiteral("small.mov"), 100);
  initReply = reply(200, {{"data", {{"uploadId", "up-1"}}}});
  EXPECT_EQ(outcome([path](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.uploadVideo(5, path, QStringLiteral("small.mov"));
              co_return "value";
            }),
            "fails: Video init failed: 200");
  // A 200 with a valid upload id is still a failure, and it stops the upload before any chunk goes
  // out.
  EXPECT_EQ(steps, (QStringList{"init"}));

  steps.clear();
  initReply = reply(201, {{"data", {{"uploadId", "up-1"}}}});
  finalizeReply = reply(200, {{"data", {{"attachmentId", 42}}}});
  EXPECT_EQ(outcome([path](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.uploadVideo(5, path, QStringLiteral("small.mov"));
              co_return "value";
            }),
            "fails: Video finalize failed: 200");
  // Here the file has already been sent in full; only the last answer decides that the upload
  // failed.
  EXPECT_EQ(steps, (QStringList{"init", "chunk", "finalize"}));
}

TEST_F(VideoUploadTest, AnswersWithoutTheIdsTheyMustCarryFail) {
  const QString path = writeSizedFile(QStringLiteral("small.webm"), 10);
  // Used three times below, with the replies changed in between, since the handler reads them anew
  // for each request.
  const Call call = [path](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " +
        std::to_string(co_await api.uploadVideo(5, path, QStringLiteral("x.webm")));
  };
  // The upload id must be a string: 17 is refused and not turned into text.
  initReply = reply(201, {{"data", {{"uploadId", 17}}}});
  // rfind with position 0 matches only at the very start, so this is a test for the prefix.
  EXPECT_EQ(outcome(call).rfind("fails", 0), 0u);
  initReply = reply(201, {{"data", {{"uploadId", "up-1"}}}});
  // The reverse of the upload id: the attachment id must be a number, and "42" is refused.
  finalizeReply = reply(201, {{"data", {{"attachmentId", "42"}}}});
  EXPECT_EQ(outcome(call).rfind("fails", 0), 0u);
  finalizeReply = reply(201, {{"data", {{"attachmentId", 42}}}});
  EXPECT_EQ(outcome(call), "value: 42");
  EXPECT_EQ(server.requests().first().json()["mimeType"], "video/webm");
}

TEST_F(VideoUploadTest, AFailedChunkClosesTheFileAndSendsNothingMore) {
  const QString path = writeSizedFile(QStringLiteral("long.mp4"), 2 * kChunk + 1);
  // The file has three chunks, numbered 0 to 2, so the very last one fails. The steps then show
  // all three and no finalize, and also that the failed chunk was not tried again.
  failChunk = 2;
  EXPECT_EQ(outcome([path](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.uploadVideo(5, path, QStringLiteral("long.mp4"));
              co_return "value";
            }).rfind("fails: ", 0),
            0u);
  EXPECT_EQ(steps, (QStringList{"init", "chunk", "chunk", "chunk"}));
  EXPECT_FALSE(isOpenHere(path));
}

TEST_F(VideoUploadTest, AMissingFileFailsBeforeAnyRequest) {
  // The message carries the name given for the video and not the path on disk.
  EXPECT_EQ(outcome([](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.uploadVideo(5, QStringLiteral("/nonexistent/clip.mp4"),
                                       QStringLiteral("clip.mp4"));
              co_return "value";
            }).rfind("fails: cannot read clip.mp4", 0),
            0u);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(VideoMimeTypeTest, TheNameExtensionChoosesTheAnnouncedType) {
  // Only the part after the last dot counts and its case does not: "clip.MOV" is QuickTime and
  // "a.b.mp4" is MP4. An unknown, empty or missing extension falls back to MP4.
  const std::pair<const char*, const char*> cases[] = {
      {"clip.MOV", "video/quicktime"}, {"clip.webm", "video/webm"}, {"a.b.mp4", "video/mp4"},
      {"clip.avi", "video/mp4"},       {"clip", "video/mp4"},       {"clip.", "video/mp4"}};
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(ApiService::_mimeTypeFromVideoName(QString::fromLatin1(name)),
              QString::fromLatin1(type))
        << name;
  }
}

// ---- Voice comments ----

TEST(AudioCandidatesTest, PreferredThenByExtensionThenTheFallbacksEachOnce) {
  using Candidates = QList<std::optional<QString>>;
  const auto t = [](const char* type) { return std::optional<QString>(QString::fromLatin1(type)); };
  // An empty candidate stands for an attempt that names no type itself. With a preferred type it
  // comes last, as the final resort; without one it takes the first place and is not repeated. For
  // voice.m4a with audio/m4a the extension gives audio/mp4, then audio/aac follows, and the
  // fallback audio/mp4 is skipped as already listed.
  struct Case {
    const char* file;
    std::optional<QString> preferred;
    Candidates expected;
  } cases[] = {
      {"voice.m4a", t("audio/m4a"), {t("audio/m4a"), t("audio/mp4"), t("audio/aac"), std::nullopt}},
      {"voice.m4a", std::nullopt, {std::nullopt, t("audio/mp4"), t("audio/aac")}},
      {"voice", std::nullopt, {std::nullopt, t("audio/aac"), t("audio/mp4")}},
      {"SONG.MP3", std::nullopt, {std::nullopt, t("audio/mpeg"), t("audio/aac"), t("audio/mp4")}},
      {"a.ogg", t("audio/aac"), {t("audio/aac"), t("audio/ogg"), t("audio/mp4"), std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiService::_audioMimeCandidates(QString::fromLatin1(c.file), c.preferred),
              c.expected)
        << c.file << " / " << c.preferred.value_or(QStringLiteral("none")).toStdString();
  }
}

TEST(AudioCandidatesTest, OnlyABodyThatNamesTheFormatCountsAsUnsupported) {
  // The match ignores case and takes the Czech word with or without its accent, in either "error"
  // or "details". A null value does not match, and a body that is a bare string or a list is not
  // searched, even if it holds the word.
  const std::pair<Json, bool> cases[] = {
      {{{"error", "UNSUPPORTED media type"}}, true},
      {{{"details", "Nepodporovaný formát audia"}}, true},
      {{{"details", {{"reason", "nepodporovano"}}}}, true},  // turned to text first
      {{{"error", "Duration missing"}, {"details", "chybí délka"}}, false},
      {{{"error", nullptr}}, false},
      {"unsupported", false},
      {Json::array({"unsupported"}), false},
  };
  for (const auto& [body, unsupported] : cases) {
    EXPECT_EQ(ApiService::_isUnsupportedAudioFormat(body), unsupported) << body.dump();
  }
}

namespace {

class VoiceCommentTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    recording = writeSizedFile(QStringLiteral("voice_1.m4a"), 300);
    // Queued answers are used up from the front, and once they are gone every further request is
    // accepted. A test therefore queues only the refusals it wants.
    server.on("POST", "/api/v2/event/7/audio", [this](const RecordedRequest&) {
      return answers.isEmpty() ? reply(201, {{"data", "stored"}}) : answers.takeFirst();
    });
  }

  // The content type of each attempt's file part.
  QStringList partTypes() const {
    // Matches the headers of the part named "file" and captures its type; the form's other parts
    // have no file name and are passed over.
    static const QRegularExpression type(
        QStringLiteral(R"(name="file"; filename="[^"]*"\r\n[Cc]ontent-[Tt]ype: ([^\r]+)\r\n)"));
    QStringList types;
    for (const auto& request : server.requestsTo("POST", "/api/v2/event/7/audio")) {
      // An attempt whose file part has no type gives an empty string and not a missing entry, so
      // the list keeps one entry per attempt.
      types << type.match(QString::fromUtf8(request.body)).captured(1);
    }
    return types;
  }

  std::string upload() {
    const QString path = recording;
    return outcome([path](ApiService& api) -> QCoro::Task<std::string> {
      const Json body = co_await api.createAudioComment(7, path, 1500, QStringLiteral("audio_1"),
                                                        QStringLiteral("audio/m4a"));
      co_return "value: " + body.dump();
    });
  }

  QString recording;
  QList<ScriptedReply> answers;
};

}  // namespace

TEST_F(VoiceCommentTest, RejectionsOfTheFormatLeadToTheNextCandidateOthersFailAtOnce) {
  const ScriptedReply unsupported = reply(415, {{"error", "Unsupported Media Type"}});
  struct Case {
    const char* label;
    QList<ScriptedReply> answers;
    QStringList types;
    std::string expected;
  } cases[] = {
      {"415 unsupported, then taken",
       {unsupported},
       {"audio/m4a", "audio/mp4"},
       R"(value: {"data":"stored"})"},
      {"422 nepodporov…, then taken",
       {reply(422, {{"details", "Nepodporovaný kodek"}})},
       {"audio/m4a", "audio/mp4"},
       "value"},
      {"400 for another reason",
       {reply(400, {{"error", "nDurationMs missing"}})},
       {"audio/m4a"},
       "fails: HTTP 400"},
      {"a 4xx body that is no object",
       {ScriptedReply::text(415, "unsupported")},
       {"audio/m4a"},
       "fails: HTTP 415"},
      {"500 at once", {reply(500, {{"error", "unsupported"}})}, {"audio/m4a"}, "fails: HTTP 500"},
      {"201 without a body", {empty(201)}, {"audio/m4a"}, "fails: Unexpected response: 201"},
      {"another 2xx",
       {reply(202, {{"data", 1}})},
       {"audio/m4a"},
       "fails: Unexpected response: 202"},
  };
  // Not const, because the handler takes the answers out of the case itself.
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Registered anew for each case in place of the fixture's handler. It holds the case by
    // reference, and the array outlives every upload of the loop.
    server.on("POST", "/api/v2/event/7/audio", [&c](const RecordedRequest&) {
      return c.answers.isEmpty() ? reply(201, {{"data", "stored"}}) : c.answers.takeFirst();
    });
    // The server keeps the requests of earlier cases, so their number is noted and cut off below:
    // the first case makes two, so the second starts at 2. This holds because the audio endpoint
    // is the only one this test calls.
    const qsizetype before = server.requests().size();
    const std::string got = upload();
    EXPECT_TRUE(matches(got, c.expected)) << got;
    QStringList types = partTypes();
    types = types.mid(before);
    EXPECT_EQ(types, c.types);
  }
  // Rejections the upload inspects itself are no failures of the server to report.
  EXPECT_EQ(reports.contexts.filter(QStringLiteral("audio")).size(), 1) << "only the 500";
}

TEST_F(VoiceCommentTest, WhenEveryCandidateIsRefusedTheLastRejectionIsTheFailure) {
  // For an .m4a file with audio/m4a preferred there are four candidates, so four refusals use them
  // all up. One fewer would let the last attempt succeed with the default answer.
  for (int i = 1; i <= 4; ++i) {
    answers << reply(415, {{"error", "unsupported"}, {"attempt", i}});
  }
  // Caught by hand, because the test needs the failure's kind and response and not only its text.
  try {
    runTask(api->createAudioComment(7, recording, 1500, QStringLiteral("c"),
                                    QStringLiteral("audio/m4a")));
    ADD_FAILURE() << "the upload did not fail";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::badResponse);
    EXPECT_EQ(failure.statusCode(), 415);
    ASSERT_TRUE(failure.response());
    // The refusals are numbered, so 4 proves that the caller gets the last one and not the first.
    EXPECT_EQ(failure.response()->data["attempt"], 4);
  }
  // The last candidate leaves the type to the file name's extension.
  EXPECT_EQ(partTypes(), (QStringList{"audio/m4a", "audio/mp4", "audio/aac", "audio/mp4"}));
}

TEST_F(VoiceCommentTest, TheFormCarriesTheFileDurationAndClientId) {
  // Stops the test if the upload failed, since the checks below read the request it sent.
  ASSERT_EQ(upload().rfind("value", 0), 0u);
  const RecordedRequest& sent = server.requests().first();
  const QString body = QString::fromUtf8(sent.body);
  EXPECT_TRUE(sent.header("content-type")->startsWith("multipart/form-data; boundary="));
  // In a multipart form a blank line parts the headers from the value, so this text pins the value
  // 1500 to its field.
  EXPECT_TRUE(body.contains(QStringLiteral("name=\"nDurationMs\"\r\n\r\n1500\r\n")));
  EXPECT_TRUE(body.contains(QStringLiteral("name=\"sClientId\"\r\n\r\naudio_1\r\n")));
  EXPECT_TRUE(body.contains(QStringLiteral("filename=\"voice_1.m4a\"")));
}

TEST_F(VoiceCommentTest, APreferredTypeThatIsNoMediaTypeFailsBeforeSending) {
  const QString path = recording;
  // "m4a" has no type and subtype parted by a slash. The upload fails on it instead of moving on
  // to the next candidate.
  EXPECT_EQ(outcome([path](ApiService& api) -> QCoro::Task<std::string> {
              co_await api.createAudioComment(7, path, 0, QStringLiteral("c"),
                                              QStringLiteral("m4a"));
              co_return "value";
            }).rfind("fails: not a media type", 0),
            0u);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(VoiceCommentTest, AnExpiredTokenIsRenewedAndTheSameAttemptResent) {
  // Without a stored refresh token there is nothing to renew the session with.
  store.values().insert(QStringLiteral("refresh_token"), QStringLiteral("r1"));
  server.on("POST", "/auth/refresh",
            reply(200, {{"access_token", "fresh"}, {"refresh_token", "r2"}}));
  // A single refusal: the resent request meets the default 201.
  answers << reply(401, {{"error", "expired"}});
  EXPECT_EQ(upload(), R"(value: {"data":"stored"})");
  const auto attempts = server.requestsTo("POST", "/api/v2/event/7/audio");
  ASSERT_EQ(attempts.size(), 2);
  EXPECT_EQ(attempts[1].header("authorization"), "Bearer fresh");
  // Both attempts carry the same type, so an expired token is not taken for a refusal of the
  // format and uses up no candidate.
  EXPECT_EQ(partTypes(), (QStringList{"audio/m4a", "audio/m4a"}));
  // A renewal that succeeds stays invisible to the rest of the app: the session is not reported as
  // lost.
  EXPECT_EQ(unauthorized, 0);
}
