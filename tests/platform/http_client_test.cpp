// The HTTP layer against a scripted loopback server: bodies on the wire, decoded answers, failure
// kinds, interceptors, re-sendable bodies and downloads.

#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/test_home.h"

using namespace testing_support;
using http::FailureKind;
using http::HttpClient;
using http::RequestFailure;
using http::RequestOptions;

namespace {

// The base URL lets the tests pass bare paths such as /x. The JSON content type is only a default:
// multipart and stream bodies put their own in its place, which the upload and stream tests check.
http::ClientOptions optionsFor(const ScriptedServer& server) {
  http::ClientOptions options;
  options.baseUrl = server.baseUrl();
  options.headers.set("Content-Type", "application/json");
  options.headers.set("Accept", "application/json");
  options.headers.set("User-Agent", "Orvik/test");
  return options;
}

// A route that takes the request and never answers it.
ScriptedReply neverAnswering() {
  ScriptedReply reply;
  reply.never = true;
  return reply;
}

// Runs the task to its end and hands back the RequestFailure it threw, so that a test can look at
// its kind and response. An exception of another type is not caught here and fails the calling
// test.
RequestFailure expectFailure(QCoro::Task<http::HttpResponse> task) {
  try {
    runTask(std::move(task));
  } catch (const RequestFailure& failure) {
    return failure;
  }
  // There is no failure to return here, so the miss is recorded and a throw ends the calling test
  // before it reads a result that does not exist.
  ADD_FAILURE() << "the request did not fail";
  throw std::runtime_error("no failure");
}

// Creates the parent folders first, because opening a file for writing does not make them. The
// file is closed and its bytes flushed when `file` goes out of scope, so a caller can read the
// path at once.
QString writeHomeFile(const QString& relative, const QByteArray& content) {
  const QString path = testHome() + u'/' + relative;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
  return path;
}

// Runs `onWindow` on the window's thread while the decoding of a body is held on its worker, and
// tells whether it ran meanwhile. A decode on the window's own thread leaves it no turn.
bool ranWhileDecoding(const std::function<void()>& onWindow) {
  QCoreApplication* app = QCoreApplication::instance();
  // On the window's own thread the queued call below could not run while this function waits for
  // it, so the answer is no without waiting out the minute.
  if (QThread::currentThread() == app->thread()) return false;
  // Shared with the queued call: if the wait below runs out, this function returns while the call
  // is still pending, and its copy keeps the semaphore alive.
  auto ran = std::make_shared<QSemaphore>();
  QMetaObject::invokeMethod(
      app,
      [onWindow, ran] {
        onWindow();
        // Released after the action, so a successful wait means that `onWindow` has finished, not
        // merely begun.
        ran->release();
      },
      Qt::QueuedConnection);
  // Bounds a hang only: the window's thread answers long before.
  return ran->tryAcquire(1, 60000);
}

// A list answer of about `bytes` bytes.
Json largeAnswer(qsizetype bytes) {
  // Each row counts as 64 bytes: 4096 gives 64 rows. A row with a one-digit id takes 61 bytes with
  // its comma and one with a four-digit id takes 64, so the size is near the request, not exact.
  // Callers that must pass a threshold ask for a multiple of it.
  Json rows = Json::array();
  const std::string name(40, 'x');
  for (qsizetype size = 0; size < bytes; size += 64) {
    rows.push_back(Json{{"nId", rows.size()}, {"sName", name}});
  }
  return Json{{"data", std::move(rows)}};
}

}  // namespace

// One round trip, looked at from both ends: the recorded request shows what went over the wire,
// the response what the client made of the answer.
TEST(HttpClient, SendsJsonWithDefaultHeadersAndDecodesTheAnswer) {
  ScriptedServer server;
  server.on("POST", "/data/items",
            ScriptedReply::json(201, Json{{"data", {{"nId", 7}, {"fScore", 5.0}}}}));
  HttpClient client(optionsFor(server));

  RequestOptions options;
  options.method = "POST";
  options.path = QStringLiteral("/data/items");
  options.query = {{QStringLiteral("nYear"), QStringLiteral("2024")},
                   {QStringLiteral("q"), QStringLiteral("a b&c")}};
  options.body = Json{{"sName", "Tábor"}, {"fScore", 2.0}};
  const http::HttpResponse response = runTask(client.send(options));

  EXPECT_EQ(response.statusCode, 201);
  EXPECT_EQ(response.data["data"]["nId"], 7);
  // A comparison with 5 would also pass for an integer, so the type is checked: 5.0 must not lose
  // its fraction on the way.
  EXPECT_TRUE(response.data["data"]["fScore"].is_number_float());
  ASSERT_EQ(server.requests().size(), 1);
  const RecordedRequest& seen = server.requests()[0];
  // The space becomes %20 and the ampersand %26. Left as it is, the ampersand would end the value
  // of q at "a b" and start another parameter.
  EXPECT_EQ(seen.target, QStringLiteral("/data/items?nYear=2024&q=a%20b%26c"));
  EXPECT_EQ(seen.header("user-agent"), "Orvik/test");
  EXPECT_EQ(seen.header("accept"), "application/json");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  // Key order and the float form survive the trip.
  EXPECT_EQ(seen.body, QByteArray(R"({"sName":"Tábor","fScore":2.0})"));
}

// A body that is not JSON arrives as a JSON string holding the text, and an empty one as null, so
// callers read `data` without a separate case for parse errors.
TEST(HttpClient, NonJsonAndEmptyBodiesDecodeToTextAndNull) {
  ScriptedServer server;
  server.on("GET", "/page", ScriptedReply::text(200, "<html>hi</html>", "text/html"));
  server.on("GET", "/none", ScriptedReply::empty(200));
  HttpClient client(optionsFor(server));
  EXPECT_EQ(runTask(client.get(QStringLiteral("/page"))).data, Json("<html>hi</html>"));
  EXPECT_TRUE(runTask(client.get(QStringLiteral("/none"))).data.is_null());
}

TEST(HttpClient, AnAcceptedAnswerLeftUndecodedTellsOnlyWhetherItIsAnObject) {
  ScriptedServer server;
  server.on("POST", "/object", ScriptedReply::json(201, Json{{"data", {{"nId", 7}}}}));
  server.on("POST", "/list", ScriptedReply::json(200, Json::array({1})));
  // Begins like an object and breaks off, so a look at the first byte alone would give the wrong
  // answer.
  server.on("POST", "/broken", ScriptedReply::text(200, R"({"nId":)", "application/json"));
  // The reverse case: the body is a complete JSON object, but its content type says it is HTML,
  // and that decides.
  server.on("POST", "/html", ScriptedReply::text(200, "{}", "text/html"));
  server.on("POST", "/refused", ScriptedReply::json(422, Json{{"error", "nope"}}));
  HttpClient client(optionsFor(server));
  const auto send = [&client](const char* path) {
    RequestOptions options;
    options.method = "POST";
    options.path = QString::fromLatin1(path);
    // Turns off the building of `data` for accepted answers; the response then carries the raw
    // bytes and the object flag.
    options.decodeAccepted = false;
    return client.send(std::move(options));
  };

  const http::HttpResponse object = runTask(send("/object"));
  EXPECT_TRUE(object.isObjectBody);
  EXPECT_TRUE(object.data.is_null());
  // The bytes stay available as received, for a caller that wants to store or parse them itself.
  EXPECT_EQ(object.bytes, QByteArray(R"({"data":{"nId":7}})"));
  for (const char* path : {"/list", "/broken", "/html"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(runTask(send(path)).isObjectBody);
  }
  // A refused answer is decoded as ever: its failure carries what the server said.
  const RequestFailure failure = expectFailure(send("/refused"));
  EXPECT_EQ(failure.statusCode(), 422);
  ASSERT_TRUE(failure.response());
  EXPECT_EQ(failure.response()->data["error"], "nope");
}

// JSON has no form for NaN. The body is encoded before anything is sent, so the failure has the
// kind unknown rather than a network kind, and the server's list of requests stays empty.
TEST(HttpClient, RefusesNonFiniteNumbersBeforeSending) {
  ScriptedServer server;
  HttpClient client(optionsFor(server));
  const RequestFailure failure =
      expectFailure(client.post(QStringLiteral("/x"), Json{{"fValue", std::nan("")}}));
  EXPECT_EQ(failure.kind(), FailureKind::unknown);
  EXPECT_TRUE(server.requests().isEmpty());
}

// One block for each way a request can end badly. Only the 404 block has a response to read; the
// silent, dropped, cancelled and refused cases end without an answer from the server.
TEST(HttpClient, FailureKinds) {
  ScriptedServer server;
  server.on("GET", "/missing", ScriptedReply::json(404, Json{{"error", "nope"}}));
  server.on("GET", "/silent", neverAnswering());
  // The lambda is called on the spot, which lets the reply be set up in several statements and
  // still be passed as one argument.
  server.on("GET", "/dropped", [] {
    ScriptedReply reply;
    reply.closeConnection = true;
    return reply;
  }());
  HttpClient client(optionsFor(server));

  {
    const RequestFailure failure = expectFailure(client.get(QStringLiteral("/missing")));
    EXPECT_EQ(failure.kind(), FailureKind::badResponse);
    ASSERT_TRUE(failure.response());
    EXPECT_EQ(failure.statusCode(), 404);
    EXPECT_EQ(failure.response()->data["error"], "nope");
    // The failure carries its request along, so a handler can tell which call went wrong, or send
    // it again.
    EXPECT_EQ(failure.request().method, "GET");
    EXPECT_EQ(failure.request().path, QStringLiteral("/missing"));
  }
  {
    RequestOptions options;
    options.path = QStringLiteral("/silent");
    // Short, so that the test ends soon; the route stays silent, so a longer limit would change
    // nothing but the waiting.
    options.receiveTimeout = std::chrono::milliseconds(200);
    const RequestFailure failure = expectFailure(client.send(options));
    EXPECT_EQ(failure.kind(), FailureKind::receiveTimeout);
    EXPECT_FALSE(failure.response());
  }
  {
    const RequestFailure failure = expectFailure(client.get(QStringLiteral("/dropped")));
    EXPECT_EQ(failure.kind(), FailureKind::connectionError);
  }
  {
    RequestOptions options;
    options.path = QStringLiteral("/silent");
    options.cancelToken = std::make_shared<http::CancelToken>();
    // The timer fires from the event loop while the request is under way, so the cancel meets a
    // running request and not one that has yet to start. The token is the timer's context object:
    // without the token the timer does nothing.
    QTimer::singleShot(50, options.cancelToken.get(), &http::CancelToken::cancel);
    const RequestFailure failure = expectFailure(client.send(options));
    EXPECT_EQ(failure.kind(), FailureKind::cancel);
  }
  {
    // A port that nobody listens on any more.
    QTcpServer closed;
    // Port 0 asks the system for a free port. Once the listener is closed again, a connection to
    // that number is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // A full address takes the place of the base URL, which points at the scripted server that is
    // still running.
    const RequestFailure failure =
        expectFailure(client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
    EXPECT_EQ(failure.kind(), FailureKind::connectionError);
  }
}

// A request to /broken gets a 500, the error interceptor fetches /ok instead, and the caller sees
// that answer as if it were its own.
TEST(HttpClient, InterceptorsChangeRequestsAndResolveFailures) {
  ScriptedServer server;
  server.on("GET", "/broken", ScriptedReply::json(500, Json{{"error", "x"}}));
  server.on("GET", "/ok", ScriptedReply::json(200, Json{{"data", 1}}));
  HttpClient client(optionsFor(server));
  client.addRequestInterceptor([](RequestOptions& options) -> QCoro::Task<void> {
    options.headers.set("X-Marked", "yes");
    co_return;
  });
  // The interceptor is stored inside the client it calls, so it holds a plain pointer to it. The
  // client lives on the test's stack and outlasts the request.
  HttpClient* raw = &client;
  client.addErrorInterceptor(
      [raw](RequestFailure failure) -> QCoro::Task<std::optional<http::HttpResponse>> {
        // Returning nullopt leaves the failure as it is; returning a response replaces it. The
        // check also keeps the interceptor from answering failures it was not meant for.
        if (failure.statusCode() != 500) co_return std::nullopt;
        co_return co_await raw->get(QStringLiteral("/ok"));
      });

  const http::HttpResponse response = runTask(client.get(QStringLiteral("/broken")));
  EXPECT_EQ(response.data["data"], 1);
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[0].header("x-marked"), "yes");
  // The request made from within the error interceptor goes through the request interceptors as
  // well, so a header such as this one is not lost on the second try.
  EXPECT_EQ(server.requests()[1].header("x-marked"), "yes");
}

TEST(HttpClient, AFailingRequestInterceptorFailsTheRequestWithItsCause) {
  ScriptedServer server;
  HttpClient client(optionsFor(server));
  client.addRequestInterceptor([](RequestOptions&) -> QCoro::Task<void> {
    throw std::runtime_error("keyring locked");
    // Not reached, but it makes the lambda a coroutine: the exception is then stored in the task
    // and surfaces when the client awaits it, instead of being thrown out of the call itself.
    co_return;
  });
  const RequestFailure failure = expectFailure(client.get(QStringLiteral("/x")));
  EXPECT_EQ(failure.kind(), FailureKind::unknown);
  EXPECT_TRUE(failure.cause());
  // The interceptor's own message is passed on, and the original exception stays reachable through
  // cause().
  EXPECT_EQ(failure.message(), QStringLiteral("keyring locked"));
  EXPECT_TRUE(server.requests().isEmpty());
}

// The name sent to a server is the last part of the path, with spaces and accents kept. What
// separates the parts depends on the system, hence the two variants of the backslash case.
TEST(HttpClient, UploadFileNameIsTheBaseNameOnThisPlatform) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("/home/anna/Obrázky/tábor 2024.jpg"), QStringLiteral("tábor 2024.jpg")},
      {QStringLiteral("relative/dir/voice.m4a"), QStringLiteral("voice.m4a")},
      {QStringLiteral("plain.txt"), QStringLiteral("plain.txt")},
#ifdef Q_OS_WIN
      {QStringLiteral("C:\\Users\\anna\\photo.png"), QStringLiteral("photo.png")},
#else
      // A backslash is an ordinary character of a file name here.
      {QStringLiteral("/tmp/odd\\name.png"), QStringLiteral("odd\\name.png")},
#endif
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(http::uploadFileName(path), name) << path.toStdString();
}

// Sends the same form twice. The parts are read from their sources for each send, so the second
// body must hold the file's content as the first did, not an exhausted file.
TEST(HttpClient, MultipartNamesFilesByBaseNameAndIsRebuiltForEverySend) {
  ScriptedServer server;
  server.on("POST", "/upload", ScriptedReply::json(200, Json{{"data", true}}));
  HttpClient client(optionsFor(server));
  // The two folder names are there to be looked for later: they must not turn up in what is sent.
  const QString path = writeHomeFile(QStringLiteral("private/dir/photo.jpg"), "JPEGDATA");

  http::FormData form;
  form.fields.append({QStringLiteral("nEventId"), QStringLiteral("12")});
  form.files.append({QStringLiteral("file"), http::FormFile::fromPath(path)});
  form.files.append({QStringLiteral("note"),
                     http::FormFile::fromBytes("hello", QStringLiteral("../../x\"y.txt"))});
  RequestOptions options;
  options.method = "POST";
  options.path = QStringLiteral("/upload");
  options.body = form;
  runTask(client.send(options));
  runTask(client.send(options));

  ASSERT_EQ(server.requests().size(), 2);
  const RecordedRequest& first = server.requests()[0];
  // The multipart type with its boundary has replaced the default JSON type; without the boundary
  // a server could not tell the parts apart.
  EXPECT_TRUE(first.header("content-type")->startsWith("multipart/form-data; boundary="));
  EXPECT_TRUE(
      first.body.contains("name=\"file\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg"));
  EXPECT_TRUE(first.body.contains("JPEGDATA"));
  // The given name ../../x"y.txt is cut to x"y.txt, and the quote becomes %22. A bare quote would
  // end the file name after the x.
  EXPECT_TRUE(first.body.contains("filename=\"x%22y.txt\"\r\nContent-Type: text/plain"));
  // The user's folders are private: neither the home path nor the folders below it may reach the
  // server.
  EXPECT_FALSE(first.body.contains(testHome().toUtf8()));
  EXPECT_FALSE(first.body.contains("private/dir"));
  // The second send reopened the file: the same parts again.
  EXPECT_TRUE(server.requests()[1].body.contains("JPEGDATA"));
  // Sizes are compared rather than bytes, which leaves room for the two sends to differ in their
  // boundary.
  EXPECT_EQ(server.requests()[1].body.size(), first.body.size());
}

TEST(HttpClient, StreamedBodyIsOpenedAnewForEverySend) {
  ScriptedServer server;
  server.on("PUT", "/chunk", ScriptedReply::empty(204));
  HttpClient client(optionsFor(server));
  int opened = 0;
  http::StreamBody stream;
  // A function that opens the source, not an open device: a device has been read to its end after
  // one send and could not serve the next.
  stream.open = [&opened]() -> std::unique_ptr<QIODevice> {
    ++opened;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData("0123456789");
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  };
  // The length is given apart from the source and must match what it yields, here the ten digits.
  stream.length = 10;
  stream.contentType = "application/octet-stream";
  RequestOptions options;
  options.method = "PUT";
  options.path = QStringLiteral("/chunk");
  options.body = stream;
  runTask(client.send(options));
  runTask(client.send(options));
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(server.requests().size(), 2);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.body, "0123456789");
    EXPECT_EQ(request.header("content-type"), "application/octet-stream");
  }
}

TEST(HttpClient, DownloadWritesTheFileWithProgress) {
  ScriptedServer server;
  // 256 KiB, that is 262144 bytes, which the last progress report must equal.
  const QByteArray payload(256 * 1024, 'z');
  server.on("GET", "/download/setup.zip", ScriptedReply::text(200, payload, "application/zip"));
  server.on("GET", "/download/missing.zip", ScriptedReply::text(404, "not here"));
  HttpClient client(optionsFor(server));
  const QString target = testHome() + QStringLiteral("/setup.zip");

  qint64 lastDone = 0;
  runTask(client.download(server.baseUrl() + QStringLiteral("/download/setup.zip"), target,
                          [&lastDone](qint64 done, qint64) { lastDone = done; }));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), payload);
  // The callback overwrites its value each time, so this sees the last report, which has to cover
  // the whole file.
  EXPECT_EQ(lastDone, payload.size());

  const QString missing = testHome() + QStringLiteral("/missing.zip");
  // With a failure status the body goes into the failure's response, as text, and not into the
  // target file. Otherwise the error page would be left on disk under the name of the download.
  const RequestFailure failure = expectFailure(
      client.download(server.baseUrl() + QStringLiteral("/download/missing.zip"), missing));
  EXPECT_EQ(failure.statusCode(), 404);
  EXPECT_EQ(failure.response()->data, Json("not here"));
  EXPECT_FALSE(QFile::exists(missing));
}

// The cancel arrives while the server is silent. Whatever the client has set up at the target by
// then must be gone once the failure is delivered.
TEST(HttpClient, CancelledDownloadLeavesNoFile) {
  ScriptedServer server;
  server.on("GET", "/big", neverAnswering());
  HttpClient client(optionsFor(server));
  const QString target = testHome() + QStringLiteral("/big.bin");
  auto cancel = std::make_shared<http::CancelToken>();
  QTimer::singleShot(50, cancel.get(), &http::CancelToken::cancel);
  const RequestFailure failure =
      expectFailure(client.download(server.baseUrl() + QStringLiteral("/big"), target, {}, cancel));
  EXPECT_EQ(failure.kind(), FailureKind::cancel);
  EXPECT_FALSE(QFile::exists(target));
}

TEST(HttpClient, DestroyingTheClientFailsItsRequestsAsCancelled) {
  ScriptedServer server;
  server.on("GET", "/slow", neverAnswering());
  auto client = std::make_unique<HttpClient>(optionsFor(server));
  auto task = client->get(QStringLiteral("/slow"));
  // Waits until the server has the request, so that destroying the client meets one that is truly
  // in flight.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
  // The task outlives the client and still has to finish: its caller would otherwise wait forever
  // for an answer that nobody can deliver.
  client.reset();
  try {
    runTask(std::move(task));
    ADD_FAILURE() << "no failure";
  } catch (const RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::cancel);
  }
}

TEST(HttpClient, AnAnswerKeptInMemoryIsRefusedPastTheSizeLimitWhileDownloadsStream) {
  ScriptedServer server;
  // Past the real limit, announced and not: the length header alone, and a body that only grows.
  const QByteArray huge(33 * 1024 * 1024, ' ');
  server.on("GET", "/huge", ScriptedReply::text(200, huge, "application/json"));
  ScriptedReply unannounced = ScriptedReply::text(200, huge, "application/json");
  // 33 MiB in pieces of 4 MiB come as eight full pieces and one of 1 MiB.
  unannounced.chunkBytes = 4 * 1024 * 1024;
  unannounced.chunkIntervalMs = 1;
  // Without a length header the client can't refuse the answer up front and has to count the bytes
  // as they come.
  unannounced.withContentLength = false;
  server.on("GET", "/growing", unannounced);
  server.on("GET", "/error", ScriptedReply::text(500, huge, "application/json"));
  server.on("GET", "/download.bin", ScriptedReply::text(200, huge, "application/octet-stream"));
  HttpClient client(optionsFor(server));

  for (const char* path : {"/huge", "/growing", "/error"}) {
    SCOPED_TRACE(path);
    // The /error route answers with status 500, yet it ends as tooLarge and without a response:
    // the size limit comes before the status.
    const RequestFailure failure = expectFailure(client.get(QString::fromLatin1(path)));
    EXPECT_EQ(failure.kind(), FailureKind::tooLarge);
    EXPECT_FALSE(failure.response());
    EXPECT_TRUE(failure.describe().startsWith(QStringLiteral("Odpověď serveru je příliš velká")))
        << failure.describe().toStdString();
  }

  // The same 33 MiB pass as a download, because they go to a file instead of being held in memory.
  const QString target = testHome() + QStringLiteral("/download.bin");
  runTask(client.download(server.baseUrl() + QStringLiteral("/download.bin"), target));
  EXPECT_EQ(QFileInfo(target).size(), huge.size());
  // The client goes on answering.
  server.on("GET", "/small", ScriptedReply::json(200, Json{{"ok", true}}));
  EXPECT_EQ(runTask(client.get(QStringLiteral("/small"))).data["ok"], true);
}

TEST(HttpClient, JsonNestedTooDeeplyFailsTheRequestAndTheClientGoesOn) {
  ScriptedServer server;
  // Only 200,000 bytes, so it is the depth of 100,000 nested arrays that gets it refused, not its
  // size.
  const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
  server.on("GET", "/deep", ScriptedReply::text(200, deep, "application/json"));
  server.on("GET", "/deep-error", ScriptedReply::text(500, deep, "application/json"));
  server.on("GET", "/fine", ScriptedReply::json(200, Json{{"ok", true}}));
  HttpClient client(optionsFor(server));

  const RequestFailure failure = expectFailure(client.get(QStringLiteral("/deep")));
  EXPECT_EQ(failure.kind(), FailureKind::tooLarge);
  EXPECT_FALSE(failure.response());
  // A failure status keeps its answer, the refused body as a text, whose description is cut short.
  const RequestFailure refused = expectFailure(client.get(QStringLiteral("/deep-error")));
  ASSERT_TRUE(refused.response());
  EXPECT_TRUE(refused.response()->data.is_string());
  // The response still holds the whole refused text; the description is meant for a message or a
  // log and must stay short even for such a body.
  EXPECT_LT(refused.describe().size(), 400);
  EXPECT_EQ(runTask(client.get(QStringLiteral("/fine"))).data["ok"], true);
}

TEST(HttpClient, AnAnswerThatDripsFailsAtTheDeadlineAndTheNextRequestGoesOn) {
  ScriptedServer server;
  // The body {"data":"xxx…"} is 51 bytes long. At one byte each 50 ms it takes about 2.5 seconds,
  // well past the deadline of 1000 ms set below.
  ScriptedReply drip = ScriptedReply::json(200, Json{{"data", std::string(40, 'x')}});
  drip.chunkBytes = 1;
  drip.chunkIntervalMs = 50;  // well inside the receive time-out: only the deadline ends it
  server.on("GET", "/drip", drip);
  server.on("GET", "/fine", ScriptedReply::json(200, Json{{"ok", true}}));
  HttpClient client(optionsFor(server));
  client.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(2000));
  // Changes the deadline alone; the size limit is handed back as it was.
  client.setAnswerLimits(std::chrono::milliseconds(1000), client.options().maxAnswerBytes);

  const RequestFailure failure = expectFailure(client.get(QStringLiteral("/drip")));
  EXPECT_EQ(failure.kind(), FailureKind::receiveTimeout);
  // A silent server gives the same failure kind, so the text with the deadline's value is what
  // shows which limit ended the request.
  EXPECT_TRUE(failure.message().contains(QStringLiteral("1000 ms")))
      << failure.message().toStdString();
  EXPECT_EQ(runTask(client.get(QStringLiteral("/fine"))).data["ok"], true);

  // A download is not held to it: it ends when its bytes stop coming.
  const QString target = testHome() + QStringLiteral("/drip.json");
  runTask(client.download(server.baseUrl() + QStringLiteral("/drip"), target));
  // More than the 40 letters of the value: the download ran on past the second at which the plain
  // request was ended.
  EXPECT_GT(QFileInfo(target).size(), 40);
}

// A request's caller runs on from the answer and may, before the answer has been fully told, end
// another request of the same client in each of the ways a client ends them. The other request
// fails as cancelled, and the ending touches nothing that has gone.
TEST(HttpClient, ACallerRunningOnFromAnAnswerMayEndTheClientsOtherRequests) {
  enum class Ending { cancelToken, abortAll, destroyClient };
  const struct {
    const char* name;
    Ending ending;
  } cases[] = {
      {"the other request's cancel token", Ending::cancelToken},
      {"aborting all", Ending::abortAll},
      {"destroying the client", Ending::destroyClient},
  };
  ScriptedServer server;
  server.on("GET", "/fine", ScriptedReply::json(200, Json{{"ok", true}}));
  server.on("GET", "/slow", neverAnswering());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = std::make_unique<HttpClient>(optionsFor(server));
    RequestOptions slow;
    slow.method = "GET";
    slow.path = QStringLiteral("/slow");
    slow.cancelToken = std::make_shared<http::CancelToken>();
    // Kept apart because the options, and the token pointer in them, are moved into the client by
    // the next line.
    const auto token = slow.cancelToken;
    auto other = client->send(std::move(slow));
    bool answered = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has a name and
    // stays alive until runTask has finished the task.
    const auto runOn = [&]() -> QCoro::Task<void> {
      const http::HttpResponse response = co_await client->get(QStringLiteral("/fine"));
      answered = response.data["ok"] == true;
      // Runs as the continuation of the answer, which may mean inside the client's own code that
      // delivers it. That is the moment when ending other requests, or the client, is most
      // delicate.
      switch (c.ending) {
        case Ending::cancelToken:
          token->cancel();
          break;
        case Ending::abortAll:
          client->abortAll();
          break;
        case Ending::destroyClient:
          // Here the client goes away while its get call has only just resumed the caller; after
          // this the delivery must not touch the client.
          client.reset();
          break;
      }
    };
    runTask(runOn());
    EXPECT_TRUE(answered);
    // The slow request was never answered, so it can end only through the action above, and each
    // of the three ways must look the same to its caller.
    const RequestFailure failure = expectFailure(std::move(other));
    EXPECT_EQ(failure.kind(), FailureKind::cancel);
    // A client that is left goes on answering.
    if (client) {
      EXPECT_EQ(runTask(client->get(QStringLiteral("/fine"))).data["ok"], true);
    }
  }
}

// Aborting all ends each request once the abort has returned: a caller that runs on from its
// failure and lets go of the client does so after the client is done with its own requests.
TEST(HttpClient, ACallerThatDropsTheClientOnAnAbortedRequestWaitsForTheAbortToReturn) {
  ScriptedServer server;
  server.on("GET", "/slow", neverAnswering());
  auto client = std::make_unique<HttpClient>(optionsFor(server));
  std::optional<FailureKind> firstKind;
  // Catches the failure itself and then drops the client, as an owner might that gives up after an
  // error.
  const auto dropOnFailure = [&]() -> QCoro::Task<void> {
    try {
      co_await client->get(QStringLiteral("/slow"));
    } catch (const RequestFailure& failure) {
      firstKind = failure.kind();
    }
    // If this ran inside abortAll, the client would be destroyed while it still had the second
    // request to end.
    client.reset();
  };
  auto first = dropOnFailure();
  auto second = client->get(QStringLiteral("/slow"));
  // Both requests have to be in flight, so that the abort has one left to deal with after the
  // first.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
  client->abortAll();
  // Running the first task to its end is what destroys the client; the second task is looked at
  // only afterwards and must hold its failure without it.
  runTask(std::move(first));
  EXPECT_EQ(firstKind, FailureKind::cancel);
  EXPECT_FALSE(client);
  EXPECT_EQ(expectFailure(std::move(second)).kind(), FailureKind::cancel);
}

// A connection that closes after the server took the request and before it answered: the server
// may have done what the request asked. A request that changes the server's state is sent once
// and fails as a lost connection; only its caller (a queue) may send it again.
TEST(HttpClient, ARequestThatChangesStateIsSentOnceWhenItsConnectionDropsBeforeTheAnswer) {
  struct Row {
    const char* name;
    QByteArray method;
    // A function, so that a row builds its body when its turn comes.
    std::function<http::RequestBody()> body;
  };
  // Makes the body factory for a stream row. The bytes are captured by value at both levels,
  // because the stream is opened later, after this call has returned.
  const auto streamOf = [](QByteArray bytes, bool sequential) {
    return [bytes, sequential]() -> http::RequestBody {
      http::StreamBody stream;
      stream.open = [bytes, sequential]() -> std::unique_ptr<QIODevice> {
        if (!sequential) {
          auto buffer = std::make_unique<QBuffer>();
          buffer->setData(bytes);
          buffer->open(QIODevice::ReadOnly);
          return buffer;
        }
        // A pipe-like source: Qt buffers such a body before it sends it.
        class Pipe final : public QBuffer {
         public:
          // QBuffer can seek; reporting otherwise makes Qt treat it like a pipe, which takes a
          // different path through its upload code.
          bool isSequential() const override { return true; }
        };
        auto pipe = std::make_unique<Pipe>();
        pipe->setData(bytes);
        pipe->open(QIODevice::ReadOnly);
        return pipe;
      };
      stream.length = bytes.size();
      stream.contentType = "application/octet-stream";
      return stream;
    };
  };
  const std::vector<Row> rows = {
      {"json POST", "POST",
       [] {
         return http::RequestBody(Json{{"sCode", "A1"}});
       }},
      {"empty POST", "POST", [] { return http::RequestBody(); }},
      {"json PUT", "PUT",
       [] {
         return http::RequestBody(Json{{"nMove", 3}});
       }},
      {"json PATCH", "PATCH",
       [] {
         return http::RequestBody(Json{{"bRead", true}});
       }},
      {"DELETE", "DELETE", [] { return http::RequestBody(); }},
      {"bytes POST", "POST",
       [] {
         return http::RequestBody(http::BytesBody{"raw", "application/octet-stream"});
       }},
      {"form POST", "POST",
       [] {
         http::FormData form;
         form.fields.append({QStringLiteral("nEventId"), QStringLiteral("12")});
         form.files.append(
             {QStringLiteral("file"), http::FormFile::fromBytes("JPEG", QStringLiteral("a.jpg"))});
         return http::RequestBody(form);
       }},
      {"seekable stream PUT", "PUT", streamOf("0123456789", false)},
      {"sequential stream PUT", "PUT", streamOf("0123456789", true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new server for each row starts the counts at zero.
    ScriptedServer server;
    server.on(row.method, "/taken", ScriptedReply::dropped());
    server.on("GET", "/after", ScriptedReply::json(200, Json{{"data", 1}}));
    HttpClient client(optionsFor(server));
    RequestOptions options;
    options.method = row.method;
    options.path = QStringLiteral("/taken");
    options.body = row.body();
    const RequestFailure failure = expectFailure(client.send(options));
    EXPECT_EQ(failure.kind(), FailureKind::connectionError);
    // Counts what the server received, since a silent second send would not show in the failure
    // that the caller gets.
    EXPECT_EQ(server.count(row.method, "/taken"), 1);
    // The client goes on: the next request is answered.
    EXPECT_EQ(runTask(client.get(QStringLiteral("/after"))).data["data"], 1);
    // Counted again after another request: a repeat that had waited for the next connection would
    // show up here.
    EXPECT_EQ(server.count(row.method, "/taken"), 1);
  }
}

// The largest answers are parsed for seconds: the window's thread handles its events meanwhile.
TEST(HttpClient, TheWindowHandlesEventsWhileALargeAnswerIsDecoded) {
  ScriptedServer server;
  // Four times the size from which bodies are decoded on a worker, so the estimate in largeAnswer
  // cannot leave it below.
  const Json answer = largeAnswer(4 * HttpClient::kDecodeOffThreadBytes);
  server.on("GET", "/large", ScriptedReply::json(200, answer));
  HttpClient client(optionsFor(server));
  bool handled = false;
  int decodes = 0;
  // The observer runs on the worker and holds the decode until the window's thread has answered.
  // Its results are read after the request has ended.
  client.setOffThreadDecodeObserver([&] {
    ++decodes;
    // A click of the window, as the event loop hands it out.
    handled = ranWhileDecoding([] {});
  });

  const http::HttpResponse response = runTask(client.get(QStringLiteral("/large")));
  // One decode: the body must not be parsed a second time on the window's thread.
  EXPECT_EQ(decodes, 1);
  EXPECT_TRUE(handled);
  EXPECT_EQ(response.data, answer);
}

// What ends a request while its body is decoded ends it as it would on the wire: nothing is
// delivered, and nothing of a client that went is touched (the sanitizers watch).
TEST(HttpClient, ARequestEndedWhileItsBodyIsDecodedDeliversNothing) {
  struct Row {
    const char* name;
    // Takes the owning pointer by reference, so that a row can destroy the client as well as call
    // it.
    std::function<void(std::unique_ptr<HttpClient>&, http::CancelToken&)> end;
  };
  const std::vector<Row> rows = {
      {"cancelled", [](auto&, http::CancelToken& token) { token.cancel(); }},
      {"all aborted", [](std::unique_ptr<HttpClient>& client, auto&) { client->abortAll(); }},
      {"client destroyed", [](std::unique_ptr<HttpClient>& client, auto&) { client.reset(); }},
  };
  ScriptedServer server;
  server.on("GET", "/large",
            ScriptedReply::json(200, largeAnswer(2 * HttpClient::kDecodeOffThreadBytes)));
  server.on("GET", "/small", ScriptedReply::json(200, Json{{"ok", true}}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto client = std::make_unique<HttpClient>(optionsFor(server));
    auto token = std::make_shared<http::CancelToken>();
    bool ended = false;
    // The worker waits until the ending has run on the window's thread. The ending therefore falls
    // within the decode on each run, not just when the timing happens to suit.
    client->setOffThreadDecodeObserver(
        [&] { ended = ranWhileDecoding([&] { row.end(client, *token); }); });
    RequestOptions options;
    options.path = QStringLiteral("/large");
    options.cancelToken = token;
    const RequestFailure failure = expectFailure(client->send(options));
    EXPECT_TRUE(ended);
    EXPECT_EQ(failure.kind(), FailureKind::cancel);
    // The bytes had arrived in full, but a request ended by its caller must not hand them over
    // after all.
    EXPECT_FALSE(failure.response());
    if (!client) continue;
    // A client that stays goes on answering.
    client->setOffThreadDecodeObserver({});
    EXPECT_EQ(runTask(client->get(QStringLiteral("/small"))).data["ok"], true);
  }
}

// A large body decoded on a worker reaches its caller as a small one would: a text that is no JSON
// as a text, JSON nested too deeply as a failure, a refused answer with its body, and an undecoded
// answer by its kind.
TEST(HttpClient, ALargeBodyDecodedOnAWorkerEndsAsASmallOneWould) {
  const qsizetype large = 2 * HttpClient::kDecodeOffThreadBytes;
  // An array that opens and is never closed, so the parser has to read to the end before it can
  // tell that this is no JSON.
  const QByteArray broken = "{\"data\": [" + QByteArray(large, '1');
  const QByteArray deep = QByteArray(large / 2, '[') + QByteArray(large / 2, ']');
  const QByteArray object = json::dump(largeAnswer(large));
  struct Row {
    const char* name;
    ScriptedReply reply;
    bool decodeAccepted;
    // Receives the unfinished task and runs it itself, because some rows expect a response and
    // others a failure.
    std::function<void(QCoro::Task<http::HttpResponse>)> check;
  };
  const std::vector<Row> rows = {
      {"broken JSON", ScriptedReply::text(200, broken, "application/json"), true,
       [&](QCoro::Task<http::HttpResponse> task) {
         // The text must come back whole, byte for byte, as a JSON string.
         EXPECT_EQ(runTask(std::move(task)).data, Json(broken.toStdString()));
       }},
      {"nested too deeply", ScriptedReply::text(200, deep, "application/json"), true,
       [](QCoro::Task<http::HttpResponse> task) {
         const RequestFailure failure = expectFailure(std::move(task));
         EXPECT_EQ(failure.kind(), FailureKind::tooLarge);
         EXPECT_TRUE(failure.message().startsWith(QStringLiteral("JSON nested deeper than")));
         EXPECT_FALSE(failure.response());
       }},
      {"refused", ScriptedReply::text(500, object, "application/json"), true,
       [&](QCoro::Task<http::HttpResponse> task) {
         const RequestFailure failure = expectFailure(std::move(task));
         EXPECT_EQ(failure.kind(), FailureKind::badResponse);
         ASSERT_TRUE(failure.response());
         // Compares with a freshly built answer: the refused body has been decoded in full and can
         // be read like an accepted one.
         EXPECT_EQ(failure.response()->data, largeAnswer(large));
       }},
      {"left undecoded", ScriptedReply::text(200, object, "application/json"), false,
       [](QCoro::Task<http::HttpResponse> task) {
         const http::HttpResponse response = runTask(std::move(task));
         // Nothing is built in `data`, yet the worker still went through the body to find out that
         // it is an object.
         EXPECT_TRUE(response.isObjectBody);
         EXPECT_TRUE(response.data.is_null());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    server.on("GET", "/answer", row.reply);
    HttpClient client(optionsFor(server));
    bool offTheWindow = false;
    client.setOffThreadDecodeObserver(
        [&] { offTheWindow = QThread::currentThread() != QCoreApplication::instance()->thread(); });
    RequestOptions options;
    options.path = QStringLiteral("/answer");
    options.decodeAccepted = row.decodeAccepted;
    row.check(client.send(options));
    // Guards the test itself: were the bodies to fall below the threshold, the rows would pass
    // without a worker having taken part.
    EXPECT_TRUE(offTheWindow);
  }
}

// A refused answer travels with its failure through the error interceptors to the caller; the
// failure's copies on the way share its value rather than building it again each.
TEST(HttpClient, TheCopiesOfAFailureShareItsAnswer) {
  ScriptedServer server;
  server.on("GET", "/refused", ScriptedReply::json(422, largeAnswer(4096)));
  HttpClient client(optionsFor(server));
  // Holds addresses, not values. They are compared but not read through, as the interceptors'
  // copies of the failure are gone by then.
  std::vector<const Json*> seen;
  for (int n = 0; n < 2; ++n) {
    client.addErrorInterceptor(
        [&seen](RequestFailure failure) -> QCoro::Task<std::optional<http::HttpResponse>> {
          // The interceptor takes the failure by value, so this is the address as seen from a
          // copy.
          seen.push_back(&failure.response()->data);
          // Passes the failure on, so the second interceptor and then the caller get it too.
          co_return std::nullopt;
        });
  }
  const RequestFailure failure = expectFailure(client.get(QStringLiteral("/refused")));
  ASSERT_TRUE(failure.response());
  EXPECT_EQ(failure.response()->data, largeAnswer(4096));
  ASSERT_EQ(seen.size(), 2U);
  // Equal contents would also hold for separate copies; equal addresses show that one value is
  // shared from the first interceptor to the caller.
  EXPECT_EQ(seen[0], &failure.response()->data);
  EXPECT_EQ(seen[1], &failure.response()->data);
}
